#pragma once

// The computations of the graph executor's operations on row-major values whose shapes
// the planner has already checked. Data movement works on any element type; arithmetic
// on float32 only.

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "platform/ml/GraphTensor.h"

namespace cadrillo::GraphKernels {

template <typename T>
std::vector<T> transpose(std::span<const T> in, const GraphShape& shape,
                         const std::vector<std::int64_t>& perm);

// Zeros, or (mirror) a reflection that repeats no edge value, before and after each axis.
template <typename T>
std::vector<T> pad(std::span<const T> in, const GraphShape& shape,
                   const std::vector<std::pair<std::int64_t, std::int64_t>>& padding, bool mirror);

// A strided view over every axis of the input: output index k of axis a reads input index
// begin[a] + k x stride[a], for k below size[a].
struct SliceAxes {
    std::vector<std::int64_t> begin, stride, size;
};
template <typename T>
std::vector<T> slice(std::span<const T> in, const GraphShape& shape, const SliceAxes& axes);

// Joins tensors of equal shape but for the axis along it.
template <typename T>
std::vector<T> concat(const std::vector<std::span<const T>>& inputs,
                      const std::vector<GraphShape>& shapes, std::int64_t axis);

struct Conv2DShape {
    std::int64_t batch = 0, height = 0, width = 0, channels = 0;      // input, NHWC
    std::int64_t kernelHeight = 0, kernelWidth = 0, outChannels = 0;  // filter, HWIO
    std::int64_t strideY = 1, strideX = 1;
    std::int64_t padTop = 0, padLeft = 0;
    std::int64_t outHeight = 0, outWidth = 0;
};
// bias may be empty; relu clamps below at 0 after the bias.
void conv2d(std::span<const float> in, std::span<const float> filter, std::span<const float> bias,
            bool relu, const Conv2DShape& shape, std::span<float> out);

enum class Binary { add, sub, mul, divNoNan };
// NumPy broadcasting of a and b into out's shape.
std::vector<float> binary(Binary op, std::span<const float> a, const GraphShape& aShape,
                          std::span<const float> b, const GraphShape& bShape,
                          const GraphShape& outShape);

enum class Unary { neg, square, sqrt, log, sigmoid };
std::vector<float> unary(Unary op, std::span<const float> in);

enum class Reduction { sum, max, min };
// Reduces the marked axes; the result keeps the other axes in order.
std::vector<float> reduce(Reduction op, std::span<const float> in, const GraphShape& shape,
                          const std::vector<bool>& reduced);

}  // namespace cadrillo::GraphKernels
