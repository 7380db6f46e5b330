/*
 * Computes tensor operations on flat row-major arrays: rearranging, padding, slicing and joining,
 * two-dimensional convolution, and elementwise and reducing arithmetic. Most of the rearranging
 * and broadcasting work turns a shape into strides, derives from them one step per axis, and lets
 * an index walker carry the running offsets while the values are read in order. Padding, joining
 * and convolution compute their positions directly so that they can handle contiguous runs. The
 * functions keep no state between calls, and none checks that shapes, permutations and axes fit
 * together, so callers must pass matching ones.
 */
#include "platform/ml/GraphKernels.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace cadrillo::GraphKernels {

namespace {

// The distance in elements between neighbours along each axis. The last axis has stride 1 and each
// earlier one multiplies by the size after it: {2, 3, 4} gives {12, 4, 1}.
std::vector<std::int64_t> stridesOf(const GraphShape& shape) {
    std::vector<std::int64_t> strides(shape.size(), 1);
    for (std::size_t i = shape.size(); i-- > 1;)
        strides[i - 1] = strides[i] * shape[i];
    return strides;
}

// Walks every index of a shape in row-major order, keeping one running offset per
// source: offset[s] moves by step[s][axis] whenever that axis advances.
class IndexWalker {
  public:
    // Each entry of steps must hold one step per axis of the shape. A step of 0 keeps a source in
    // place along that axis, which is how broadcasting and reduction use it.
    IndexWalker(const GraphShape& shape, std::vector<std::vector<std::int64_t>> steps)
        : shape_(shape),
          steps_(std::move(steps)),
          index_(shape.size(), 0),
          offsets_(steps_.size(), 0) {}

    const std::vector<std::int64_t>& offsets() const { return offsets_; }

    // Counts like an odometer, last axis first. With shape {3, 2} and steps {1, 3} the offsets run
    // 0, 3, 1, 4, 2, 5, and one more call returns to 0, so calling it after the last element does
    // no harm.
    void next() {
        for (std::size_t a = shape_.size(); a-- > 0;) {
            if (++index_[a] < shape_[a]) {
                for (std::size_t s = 0; s < steps_.size(); ++s)
                    offsets_[s] += steps_[s][a];
                return;
            }
            // This axis stood at its last index, shape - 1 steps from its start. Those steps are
            // taken back before the next axis to the left advances; otherwise the offset would
            // drift with every row.
            for (std::size_t s = 0; s < steps_.size(); ++s)
                offsets_[s] -= steps_[s][a] * (shape_[a] - 1);
            index_[a] = 0;
        }
    }

  private:
    GraphShape shape_;
    std::vector<std::vector<std::int64_t>> steps_;
    std::vector<std::int64_t> index_;
    std::vector<std::int64_t> offsets_;
};

// Eight partial sums, so the compiler can vectorise without reordering a single sum.
inline float dot(const float* a, const float* b, std::int64_t n) {
    float lanes[8] = {};
    std::int64_t j = 0;
    for (; j + 8 <= n; j += 8)
        for (int l = 0; l < 8; ++l)
            lanes[l] += a[j + l] * b[j + l];
    // Floating-point sums depend on their order, so the lanes are joined in a fixed one.
    float sum = ((lanes[0] + lanes[1]) + (lanes[2] + lanes[3])) +
                ((lanes[4] + lanes[5]) + (lanes[6] + lanes[7]));
    // The values that fill no group of eight: for n = 19 two rounds cover 16, and the last three
    // are added here.
    for (; j < n; ++j)
        sum += a[j] * b[j];
    return sum;
}

}  // namespace

// Output axis a is input axis perm[a], so it takes that axis's size and stride. A {2, 3} input
// with perm {1, 0} becomes {3, 2} with steps {1, 3}. perm must name every axis once.
template <typename T>
std::vector<T> transpose(std::span<const T> in, const GraphShape& shape,
                         const std::vector<std::int64_t>& perm) {
    GraphShape outShape(shape.size());
    const auto inStrides = stridesOf(shape);
    std::vector<std::int64_t> step(shape.size());
    for (std::size_t a = 0; a < perm.size(); ++a) {
        outShape[a] = shape[static_cast<std::size_t>(perm[a])];
        step[a] = inStrides[static_cast<std::size_t>(perm[a])];
    }
    std::vector<T> out(static_cast<std::size_t>(elementCount(outShape)));
    IndexWalker walk(outShape, {step});
    for (auto& v : out) {
        v = in[static_cast<std::size_t>(walk.offsets()[0])];
        walk.next();
    }
    return out;
}

// Mirroring reflects an index once at each end: on an axis of size 4, index -2 reads 2 and index 5
// reads 2 x 3 - 5 = 1. Padding on either side must therefore stay below the axis size, or the
// reflected index falls outside the input.
template <typename T>
std::vector<T> pad(std::span<const T> in, const GraphShape& shape,
                   const std::vector<std::pair<std::int64_t, std::int64_t>>& padding, bool mirror) {
    const auto rank = shape.size();
    GraphShape outShape(rank);
    for (std::size_t a = 0; a < rank; ++a)
        outShape[a] = shape[a] + padding[a].first + padding[a].second;
    std::vector<T> out(static_cast<std::size_t>(elementCount(outShape)), T{});
    // An empty input has nothing to copy, so the result stays all zeros. A result that is not
    // empty also has a last axis above 0, which the division below needs.
    if (out.empty() || in.empty()) return out;
    // Rows of the last axis are copied whole; the axes before it choose which row.
    const auto inStrides = stridesOf(shape);
    const auto last = rank - 1;
    const auto rows = elementCount(outShape) / outShape[last];
    std::vector<std::int64_t> index(rank, 0);
    for (std::int64_t r = 0; r < rows; ++r) {
        std::int64_t source = 0;
        bool inside = true;
        for (std::size_t a = 0; a < last; ++a) {
            auto i = index[a] - padding[a].first;
            if (mirror) {
                if (i < 0) i = -i;
                if (i >= shape[a]) i = 2 * (shape[a] - 1) - i;
            } else if (i < 0 || i >= shape[a]) {
                inside = false;
            }
            // When an index lies outside without mirroring, this offset means nothing; inside is
            // then false and the row keeps its zeros.
            source += i * inStrides[a];
        }
        T* row = out.data() + r * outShape[last];
        if (inside) {
            const T* from = in.data() + source;
            const auto before = padding[last].first;
            for (std::int64_t x = 0; x < outShape[last]; ++x) {
                auto i = x - before;
                if (mirror) {
                    if (i < 0) i = -i;
                    if (i >= shape[last]) i = 2 * (shape[last] - 1) - i;
                    row[x] = from[i];
                } else if (i >= 0 && i < shape[last]) {
                    row[x] = from[i];
                }
            }
        }
        // Moves on to the next row by counting the axes before the last, the rightmost fastest, in
        // step with r.
        for (std::size_t a = last; a-- > 0;) {
            if (++index[a] < outShape[a]) break;
            index[a] = 0;
        }
    }
    return out;
}

// The walker starts at offset 0, so the position of the first element is kept apart in start and
// added at each read. On an axis of 6, begin 1, stride 2 and size 3 read 1, 3 and 5. Nothing here
// checks that the last index read lies inside the axis.
template <typename T>
std::vector<T> slice(std::span<const T> in, const GraphShape& shape, const SliceAxes& axes) {
    const auto inStrides = stridesOf(shape);
    std::int64_t start = 0;
    std::vector<std::int64_t> step(shape.size());
    for (std::size_t a = 0; a < shape.size(); ++a) {
        start += axes.begin[a] * inStrides[a];
        step[a] = axes.stride[a] * inStrides[a];
    }
    std::vector<T> out(static_cast<std::size_t>(elementCount(axes.size)));
    IndexWalker walk(axes.size, {step});
    for (auto& v : out) {
        v = in[static_cast<std::size_t>(start + walk.offsets()[0])];
        walk.next();
    }
    return out;
}

template <typename T>
std::vector<T> concat(const std::vector<std::span<const T>>& inputs,
                      const std::vector<GraphShape>& shapes, std::int64_t axis) {
    // Every input is a run of `outer` blocks; block i of each input follows block i of
    // the one before it.
    const auto& first = shapes.front();
    // The product of the axes before the joined one, which is the same for every input. Joining
    // {2, 3} and {2, 1} along axis 1 gives outer = 2 with blocks of 3 and 1 values, so the result
    // takes three from the first, one from the second, then again. The axis counts from the front;
    // a negative one is not translated.
    std::int64_t outer = 1;
    for (std::int64_t a = 0; a < axis; ++a)
        outer *= first[static_cast<std::size_t>(a)];
    std::size_t total = 0;
    for (const auto& input : inputs)
        total += input.size();
    std::vector<T> out;
    out.reserve(total);
    for (std::int64_t o = 0; o < outer; ++o) {
        for (std::size_t k = 0; k < inputs.size(); ++k) {
            const auto block = outer ? static_cast<std::int64_t>(inputs[k].size()) / outer : 0;
            const auto from = inputs[k].begin() + o * block;
            out.insert(out.end(), from, from + block);
        }
    }
    return out;
}

void conv2d(std::span<const float> in, std::span<const float> filter, std::span<const float> bias,
            bool relu, const Conv2DShape& s, std::span<float> out) {
    const auto C = s.channels;
    const auto O = s.outChannels;
    // The sums of one output position, one per output channel. The buffer is reused, so it is
    // refilled with the bias or zeros at each position.
    std::vector<float> acc(static_cast<std::size_t>(O));
    for (std::int64_t n = 0; n < s.batch; ++n) {
        for (std::int64_t oy = 0; oy < s.outHeight; ++oy) {
            // The input row under the filter's first row, negative while the filter hangs over the
            // top. Filter rows outside the input would only multiply padding zeros, so ky0 and ky1
            // cut them off: with kernel 3, padTop 1 and oy = 0, iy0 is -1 and rows 1 and 2 remain.
            // The columns are cut the same way below. Where nothing remains, the output is the
            // bias alone.
            const auto iy0 = oy * s.strideY - s.padTop;
            const auto ky0 = std::max<std::int64_t>(0, -iy0);
            const auto ky1 = std::min(s.kernelHeight, s.height - iy0);
            for (std::int64_t ox = 0; ox < s.outWidth; ++ox) {
                const auto ix0 = ox * s.strideX - s.padLeft;
                const auto kx0 = std::max<std::int64_t>(0, -ix0);
                const auto kx1 = std::min(s.kernelWidth, s.width - ix0);
                if (bias.empty())
                    std::fill(acc.begin(), acc.end(), 0.0f);
                else
                    std::copy(bias.begin(), bias.end(), acc.begin());
                // Within one filter row the inputs (x, then channel) and the filter taps
                // (x, channel, then output channel) are both contiguous.
                const auto run = (kx1 - kx0) * C;
                for (auto ky = ky0; ky < ky1; ++ky) {
                    const float* x =
                        in.data() + ((n * s.height + iy0 + ky) * s.width + ix0 + kx0) * C;
                    const float* w = filter.data() + ((ky * s.kernelWidth + kx0) * C) * O;
                    if (run <= 0) continue;
                    // With a single output channel the taps lie side by side just like the inputs,
                    // so the whole run is one dot product.
                    if (O == 1) {
                        acc[0] += dot(x, w, run);
                    } else {
                        // With several output channels the O weights of one input value are
                        // neighbours. Each value is therefore spread over all channels at once,
                        // which reads the filter straight through. __restrict promises that the
                        // sums and the weights do not overlap.
                        float* __restrict a = acc.data();
                        for (std::int64_t j = 0; j < run; ++j) {
                            const float v = x[j];
                            const float* __restrict wj = w + j * O;
                            for (std::int64_t o = 0; o < O; ++o)
                                a[o] += v * wj[o];
                        }
                    }
                }
                float* y = out.data() + ((n * s.outHeight + oy) * s.outWidth + ox) * O;
                for (std::int64_t o = 0; o < O; ++o)
                    y[o] = relu ? std::max(acc[static_cast<std::size_t>(o)], 0.0f)
                                : acc[static_cast<std::size_t>(o)];
            }
        }
    }
}

std::vector<float> binary(Binary op, std::span<const float> a, const GraphShape& aShape,
                          std::span<const float> b, const GraphShape& bShape,
                          const GraphShape& outShape) {
    // Align both shapes to the output's rank; a broadcast axis does not move its offset.
    auto stepsFor = [&](const GraphShape& shape) {
        // Shapes are aligned at their last axes, and axes the operand lacks keep step 0. For an
        // output of {2, 3}, an operand {3} gets steps {0, 1} and is reused for each row, while {2,
        // 1} gets {1, 0} and repeats each value along its row. An operand may not have more axes
        // than the output, since shift is unsigned.
        std::vector<std::int64_t> step(outShape.size(), 0);
        const auto strides = stridesOf(shape);
        const auto shift = outShape.size() - shape.size();
        for (std::size_t a = 0; a < shape.size(); ++a)
            step[a + shift] = shape[a] == 1 ? 0 : strides[a];
        return step;
    };
    std::vector<float> out(static_cast<std::size_t>(elementCount(outShape)));
    auto apply = [op](float x, float y) {
        switch (op) {
            case Binary::add:
                return x + y;
            case Binary::sub:
                return x - y;
            case Binary::mul:
                return x * y;
            // A divisor of 0 gives 0 whatever the dividend, even 0 / 0 or NaN / 0. A NaN divisor
            // does not equal 0, so it still gives NaN.
            case Binary::divNoNan:
                return y == 0.0f ? 0.0f : x / y;
        }
        return 0.0f;
    };
    // Without broadcasting both operands lie in the output's order, so one plain index serves all
    // three and the walker is not needed.
    if (aShape == outShape && bShape == outShape) {
        for (std::size_t i = 0; i < out.size(); ++i)
            out[i] = apply(a[i], b[i]);
        return out;
    }
    IndexWalker walk(outShape, {stepsFor(aShape), stepsFor(bShape)});
    for (auto& v : out) {
        v = apply(a[static_cast<std::size_t>(walk.offsets()[0])],
                  b[static_cast<std::size_t>(walk.offsets()[1])]);
        walk.next();
    }
    return out;
}

// Values outside a function's domain follow the usual float rules: the root or logarithm of a
// negative number is NaN, and the logarithm of 0 is minus infinity.
std::vector<float> unary(Unary op, std::span<const float> in) {
    std::vector<float> out(in.size());
    for (std::size_t i = 0; i < in.size(); ++i) {
        const float x = in[i];
        switch (op) {
            case Unary::neg:
                out[i] = -x;
                break;
            case Unary::square:
                out[i] = x * x;
                break;
            case Unary::sqrt:
                out[i] = std::sqrt(x);
                break;
            case Unary::log:
                out[i] = std::log(x);
                break;
            case Unary::sigmoid:
                // For a strongly negative x such as -100 the exponential overflows to infinity and
                // the quotient becomes 0, which is the right limit.
                out[i] = 1.0f / (1.0f + std::exp(-x));
                break;
        }
    }
    return out;
}

// Walks the input in order while the offset points into the smaller output. Reducing axis 0 of {2,
// 3} keeps {3} with steps {0, 1}, so the six inputs land on 0, 1, 2, 0, 1, 2.
std::vector<float> reduce(Reduction op, std::span<const float> in, const GraphShape& shape,
                          const std::vector<bool>& reduced) {
    GraphShape outShape;
    std::vector<std::int64_t> step(shape.size(), 0);
    for (std::size_t a = 0; a < shape.size(); ++a)
        if (!reduced[a]) outShape.push_back(shape[a]);
    // Each input element adds into the output element of its kept axes.
    const auto outStrides = stridesOf(outShape);
    // k counts the kept axes only, because outStrides has no entry for a reduced one. Reduced axes
    // keep step 0, so all their elements meet in the same output.
    for (std::size_t a = 0, k = 0; a < shape.size(); ++a)
        if (!reduced[a]) step[a] = outStrides[k++];
    // The neutral value of each operation, which the first element replaces or adds to. An output
    // that no input element reaches keeps it.
    const float start = op == Reduction::sum   ? 0.0f
                        : op == Reduction::max ? -std::numeric_limits<float>::infinity()
                                               : std::numeric_limits<float>::infinity();
    std::vector<float> out(static_cast<std::size_t>(elementCount(outShape)), start);
    IndexWalker walk(shape, {step});
    for (const float x : in) {
        float& y = out[static_cast<std::size_t>(walk.offsets()[0])];
        switch (op) {
            case Reduction::sum:
                y += x;
                break;
            case Reduction::max:
                // A NaN wins, as it does in the reference.
                y = (x > y || std::isnan(x)) ? x : y;
                break;
            case Reduction::min:
                // Once y is NaN, no comparison with it is true, so it stays until the end, for the
                // maximum as well.
                y = (x < y || std::isnan(x)) ? x : y;
                break;
        }
        walk.next();
    }
    return out;
}

// The template bodies are in this source file, so other files can link only to the element types
// instantiated here. A new element type needs its own line below.
#define CADRILLO_GRAPH_DATA_KERNELS(T)                                                         \
    template std::vector<T> transpose<T>(std::span<const T>, const GraphShape&,                \
                                         const std::vector<std::int64_t>&);                    \
    template std::vector<T> pad<T>(std::span<const T>, const GraphShape&,                      \
                                   const std::vector<std::pair<std::int64_t, std::int64_t>>&,  \
                                   bool);                                                      \
    template std::vector<T> slice<T>(std::span<const T>, const GraphShape&, const SliceAxes&); \
    template std::vector<T> concat<T>(const std::vector<std::span<const T>>&,                  \
                                      const std::vector<GraphShape>&, std::int64_t);
CADRILLO_GRAPH_DATA_KERNELS(float)
CADRILLO_GRAPH_DATA_KERNELS(std::int32_t)
#undef CADRILLO_GRAPH_DATA_KERNELS

}  // namespace cadrillo::GraphKernels
