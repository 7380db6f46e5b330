// The graph executor on small graphs written by the tests: each operation against values
// worked out by hand or by a plain loop, and the models it must refuse.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <numeric>
#include <stop_token>

#include "core/model/LibraryJSON.h"
#include "core/testing/TempDir.h"
#include "platform/log/SystemLog.h"
#include "platform/ml/GraphModel.h"
#include "platform/ml/NoteTranscriptionModel.h"

using namespace cadrillo;
using Kind = GraphModelError::Kind;
using testsupport::TempDir;

namespace {

// Packs bytes into six-bit digits, high bits first. Old bits shifted out of the top of `bits` do
// no harm, because only the lowest `count` bits are still waiting to be written. The one byte "A"
// (0x41) gives 010000, then the two bits left over, and so "QQ==".
std::string base64(const std::string& bytes) {
    static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    unsigned bits = 0;
    int count = 0;
    for (unsigned char c : bytes) {
        bits = (bits << 8) | c;
        count += 8;
        while (count >= 6) {
            count -= 6;
            out += digits[(bits >> count) & 63];
        }
    }
    // Two or four bits can be left over; they move to the top of a last digit, with zeros below.
    if (count > 0) out += digits[(bits << (6 - count)) & 63];
    // Padding brings the length to a multiple of four; an empty string stays empty.
    while (out.size() % 4)
        out += '=';
    return out;
}

// The helpers from here to `texts` build the tagged attribute values of a TensorFlow graph in its
// JSON form, where the key ("type", "i", "s", "list") says which kind of value follows.
JSONValue type(const char* t) {
    return JSONValue::Object{{"type", t}};
}
// 64-bit integers are written as decimal strings, as the JSON mapping of protocol buffers has
// them.
JSONValue integer(std::int64_t i) {
    return JSONValue::Object{{"i", std::to_string(i)}};
}
// String attributes are byte fields in that mapping, so they travel as base64 and not as plain
// text.
JSONValue text(const std::string& s) {
    return JSONValue::Object{{"s", base64(s)}};
}
// A list attribute has one array under the element's tag: {1, 2} becomes {"list": {"i": ["1",
// "2"]}}.
JSONValue ints(std::vector<std::int64_t> values) {
    JSONValue::Array list;
    for (auto v : values)
        list.emplace_back(std::to_string(v));
    return JSONValue::Object{{"list", JSONValue::Object{{"i", list}}}};
}
JSONValue texts(std::vector<std::string> values) {
    JSONValue::Array list;
    for (const auto& v : values)
        list.emplace_back(base64(v));
    return JSONValue::Object{{"list", JSONValue::Object{{"s", list}}}};
}

// A model.json with its one weights shard, written into a temporary folder.
class TestGraph {
  public:
    // Declares an input that the caller feeds at run time. A size of -1 leaves that axis open
    // until then.
    void placeholder(const std::string& name, std::vector<std::int64_t> shape) {
        JSONValue::Array dims;
        for (auto d : shape)
            dims.emplace_back(JSONValue::Object{{"size", std::to_string(d)}});
        node(name, "Placeholder", {},
             {{"dtype", type("DT_FLOAT")},
              {"shape", JSONValue::Object{{"shape", JSONValue::Object{{"dim", dims}}}}}});
    }
    // Adds a Const node and its manifest entry, and appends its values to the shard. Entries carry
    // no offset, so their order in `weights_` must stay the order of the bytes in `shard_`. A
    // tensor that is not float32 is written as int32.
    void constant(const std::string& name, const GraphTensor& t) {
        const bool isFloat = t.dtype == GraphDType::float32;
        node(name, "Const", {}, {{"dtype", type(isFloat ? "DT_FLOAT" : "DT_INT32")}});
        JSONValue::Array shape;
        // Manifest shapes are plain JSON numbers, unlike the string sizes in a placeholder's
        // attributes.
        for (auto d : t.shape)
            shape.emplace_back(static_cast<long long>(d));
        weights_.emplace_back(JSONValue::Object{
            {"name", name}, {"shape", shape}, {"dtype", isFloat ? "float32" : "int32"}});
        const char* data = isFloat ? reinterpret_cast<const char*>(t.floats.data())
                                   : reinterpret_cast<const char*>(t.ints.data());
        // Both types take four bytes an element, copied in the machine's own byte order. The
        // vector must hold as many values as the shape promises, since the count comes from the
        // tensor and not from the vector's size.
        shard_.append(data, static_cast<std::size_t>(t.elementCount()) * 4);
    }
    // Without a shape the values form a one-axis tensor; an empty `GraphShape{}` makes a scalar,
    // which the tests use for axis operands.
    void ints(const std::string& name, std::vector<std::int32_t> values,
              std::optional<GraphShape> shape = std::nullopt) {
        // The count is taken before the call below, which moves `values` away while it also builds
        // the default shape.
        const auto n = static_cast<std::int64_t>(values.size());
        constant(name, GraphTensor(shape.value_or(GraphShape{n}), std::move(values)));
    }
    void floats(const std::string& name, GraphShape shape, std::vector<float> values) {
        constant(name, GraphTensor(std::move(shape), std::move(values)));
    }
    // Appends one node. `attrs` is a copy, so the default type added here does not reach the
    // caller's object.
    void node(const std::string& name, const std::string& op, std::vector<std::string> inputs,
              JSONValue::Object attrs) {
        JSONValue::Array in(inputs.begin(), inputs.end());
        // Operations get a float element type unless the test names another. Const and Placeholder
        // are left out because they carry "dtype" instead.
        if (!attrs.count("T") && op != "Const" && op != "Placeholder")
            attrs["T"] = type("DT_FLOAT");
        nodes_.emplace_back(
            JSONValue::Object{{"name", name}, {"op", op}, {"input", in}, {"attr", attrs}});
    }
    // Writes the files; `shardBytes` cuts or pads the shard, `path` renames it in the manifest.
    std::filesystem::path write(const TempDir& dir,
                                std::optional<std::size_t> shardBytes = std::nullopt,
                                const std::string& path = "group1-shard1of1.bin") const {
        JSONValue::Object model{
            {"format", "graph-model"},
            {"modelTopology", JSONValue::Object{{"node", nodes_}}},
            {"weightsManifest", JSONValue::Array{JSONValue::Object{
                                    {"paths", JSONValue::Array{path}}, {"weights", weights_}}}}};
        const auto file = dir.path() / "model.json";
        // The temporary stream closes at the end of the statement, so the file is complete before
        // a test loads it.
        std::ofstream(file) << LibraryJSONEncoder().encode(model);
        // `write` is const and works on a copy, so one graph can be written several times with
        // different shard sizes.
        auto shard = shard_;
        if (shardBytes) shard.resize(*shardBytes, '\0');
        // The shard keeps this name whatever `path` says, so another `path` makes the manifest
        // point at something that was not written here.
        std::ofstream(dir.path() / "group1-shard1of1.bin", std::ios::binary) << shard;
        return file;
    }
    // Lets a test ask for a shard some bytes shorter or longer than the manifest needs.
    std::size_t shardSize() const { return shard_.size(); }

  private:
    JSONValue::Array nodes_;
    JSONValue::Array weights_;
    // The constants' raw bytes, one after another with no gaps, in the order of `weights_`.
    std::string shard_;
};

// Counts up by one from `from`: iota(12, 12) holds 12 to 23, the second half of a [2, 3, 4] tensor
// filled with iota(24).
std::vector<float> iota(std::size_t n, float from = 0) {
    std::vector<float> v(n);
    std::iota(v.begin(), v.end(), from);
    return v;
}

// Runs the graph on one input "x" and returns node "y".
GraphTensor runOn(const TestGraph& g, GraphTensor x, const std::string& output = "y") {
    // The folder lasts until the function returns, so the model's files are there through both
    // load and run.
    TempDir dir;
    const auto model = GraphModel::load(g.write(dir));
    return model.run({{"x", std::move(x)}}, {output}).front();
}

// Loads the graph, expecting a refusal, and returns its kind with the text in `message`. `message`
// stays as it was if the load succeeds. An exception of another type passes through and fails the
// test.
Kind loadFailure(const TestGraph& g, std::string& message,
                 std::optional<std::size_t> shardBytes = std::nullopt,
                 const std::string& path = "group1-shard1of1.bin") {
    TempDir dir;
    try {
        GraphModel::load(g.write(dir, shardBytes, path));
    } catch (const GraphModelError& e) {
        message = e.what();
        return e.kind();
    }
    ADD_FAILURE() << "the model loaded";
    // Reached only when the load succeeded. No caller expects `input` from a load, so its
    // comparison fails as well.
    return Kind::input;
}

}  // namespace

TEST(GraphModel, StridedSliceFollowsAllFiveMasks) {
    // x is [2, 3, 4] holding 0 … 23.
    struct Case {
        const char* what;
        // One entry for each part of the slice written in `what`. Axes without an entry stay
        // whole: x[0:2, 1:3] keeps the last axis at 4.
        std::vector<std::int32_t> begin, end, strides;
        // Bit i of each mask speaks of entry i, not of axis i. In x[..., -1] the shrink mask 2
        // marks entry 1, which falls on the last axis because the ellipsis before it covers two.
        std::int64_t beginMask, endMask, ellipsisMask, newAxisMask, shrinkMask;
        GraphShape shape;
        std::vector<float> values;
    };
    // Element [i, j, k] holds 12i + 4j + k. For x[::-1, -1], begin and end mask 1 leave the first
    // axis open, stride -1 reverses it, and shrink mask 2 takes row -1 and drops that axis: 12 + 8
    // = 20 to 23 first, then 8 to 11. The last case starts at 10 on an axis of 4 and must give an
    // empty axis, not an error.
    const std::vector<Case> cases{
        {"x[0:2, 1:3]",
         {0, 1},
         {2, 3},
         {1, 1},
         0,
         0,
         0,
         0,
         0,
         {2, 2, 4},
         {4, 5, 6, 7, 8, 9, 10, 11, 16, 17, 18, 19, 20, 21, 22, 23}},
        {"x[1]", {1}, {2}, {1}, 0, 0, 0, 0, 1, {3, 4}, iota(12, 12)},
        {"x[:, newaxis, :]",
         {0, 0, 0},
         {0, 0, 0},
         {1, 1, 1},
         5,
         5,
         0,
         2,
         0,
         {2, 1, 3, 4},
         iota(24)},
        {"x[::-1, -1]",
         {0, -1},
         {0, 0},
         {-1, 1},
         1,
         1,
         0,
         0,
         2,
         {2, 4},
         {20, 21, 22, 23, 8, 9, 10, 11}},
        {"x[..., 1:3]",
         {0, 1},
         {0, 3},
         {1, 1},
         0,
         0,
         1,
         0,
         0,
         {2, 3, 2},
         {1, 2, 5, 6, 9, 10, 13, 14, 17, 18, 21, 22}},
        {"x[..., -1]", {0, -1}, {0, 0}, {1, 1}, 0, 0, 1, 0, 2, {2, 3}, {3, 7, 11, 15, 19, 23}},
        {"x[:, 0:3:2, 10:]", {0, 0, 10}, {0, 3, 20}, {1, 2, 1}, 1, 1, 0, 0, 0, {2, 2, 0}, {}},
    };
    for (const auto& c : cases) {
        TestGraph g;
        g.placeholder("x", {2, 3, 4});
        g.ints("b", c.begin);
        g.ints("e", c.end);
        g.ints("s", c.strides);
        g.node("y", "StridedSlice", {"x", "b", "e", "s"},
               {{"Index", type("DT_INT32")},
                {"begin_mask", integer(c.beginMask)},
                {"end_mask", integer(c.endMask)},
                {"ellipsis_mask", integer(c.ellipsisMask)},
                {"new_axis_mask", integer(c.newAxisMask)},
                {"shrink_axis_mask", integer(c.shrinkMask)}});
        const auto y = runOn(g, GraphTensor({2, 3, 4}, iota(24)));
        EXPECT_EQ(y.shape, c.shape) << c.what;
        // The comparison is exact, since slicing only moves values.
        EXPECT_EQ(y.floats, c.values) << c.what;
    }
}

TEST(GraphModel, DataMovementOperations) {
    // x is the two rows 0 1 2 and 3 4 5.
    const GraphTensor x({2, 3}, iota(6));
    struct Case {
        const char* what;
        // Adds the case's constants and nodes to a graph that already has the placeholder "x"; the
        // result must be named "y", which `runOn` asks for.
        std::function<void(TestGraph&)> build;
        GraphShape shape;
        std::vector<float> values;
    };
    const std::vector<Case> cases{
        {"Transpose",
         [](TestGraph& g) {
             g.ints("p", {1, 0});
             g.node("y", "Transpose", {"x", "p"}, {{"Tperm", type("DT_INT32")}});
         },
         {3, 2},
         {0, 3, 1, 4, 2, 5}},
        {"Pad",
         [](TestGraph& g) {
             // One row per axis, holding the counts before and after: no row above and one below,
             // one column left and none right, so [2, 3] becomes [3, 4].
             g.ints("p", {0, 1, 1, 0}, GraphShape{2, 2});
             g.node("y", "Pad", {"x", "p"}, {{"Tpaddings", type("DT_INT32")}});
         },
         {3, 4},
         {0, 0, 1, 2, 0, 3, 4, 5, 0, 0, 0, 0}},
        {"MirrorPad",
         [](TestGraph& g) {
             // REFLECT does not repeat the edge: with two columns each side, 3 4 5 becomes 5 4 3 4
             // 5 4 3. One row and two columns are the most that a [2, 3] tensor can reflect.
             g.ints("p", {1, 1, 2, 2}, GraphShape{2, 2});
             g.node("y", "MirrorPad", {"x", "p"},
                    {{"Tpaddings", type("DT_INT32")}, {"mode", text("REFLECT")}});
         },
         {4, 7},
         {5, 4, 3, 4, 5, 4, 3, 2, 1, 0, 1, 2, 1, 0, 5, 4, 3, 4, 5, 4, 3, 2, 1, 0, 1, 2, 1, 0}},
        {"Reshape",
         [](TestGraph& g) {
             // The -1 is worked out from the element count: 6 / 2 = 3.
             g.ints("s", {-1, 2});
             g.node("y", "Reshape", {"x", "s"}, {{"Tshape", type("DT_INT32")}});
         },
         {3, 2},
         iota(6)},
        {"ExpandDims then Squeeze",
         [](TestGraph& g) {
             // Axis -1 counts in the result, so the new axis goes last, [2, 3, 1], and Squeeze
             // then removes axis 2.
             g.ints("a", {-1}, GraphShape{});
             g.node("e", "ExpandDims", {"x", "a"}, {{"Tdim", type("DT_INT32")}});
             g.node("y", "Squeeze", {"e"}, {{"squeeze_dims", ints({2})}});
         },
         {2, 3},
         iota(6)},
        {"Pack",
         [](TestGraph& g) {
             g.node("n", "Neg", {"x"}, {});
             // Axis -1 again belongs to the result, so x and its negative alternate element by
             // element. The expected -0.0 equals 0 in the comparison.
             g.node("y", "Pack", {"x", "n"}, {{"N", integer(2)}, {"axis", integer(-1)}});
         },
         {2, 3, 2},
         {0, -0.0f, 1, -1, 2, -2, 3, -3, 4, -4, 5, -5}},
        {"ConcatV2",
         [](TestGraph& g) {
             // The axis is the last input and not an attribute; N counts just the tensors to join.
             g.ints("a", {1}, GraphShape{});
             g.node("y", "ConcatV2", {"x", "x", "a"},
                    {{"N", integer(2)}, {"Tidx", type("DT_INT32")}});
         },
         {2, 6},
         {0, 1, 2, 0, 1, 2, 3, 4, 5, 3, 4, 5}},
        {"Shape into Reshape",
         [](TestGraph& g) {
             // A target shape computed inside the graph: Shape gives {2, 3}, the slice takes entry
             // 1 as the scalar 3, and Pack joins it with 2 to make {3, 2}. These nodes name
             // DT_INT32 because `node` would otherwise mark them as float.
             g.node("shape", "Shape", {"x"}, {{"out_type", type("DT_INT32")}});
             g.ints("b", {1});
             g.ints("e", {2});
             g.ints("s", {1});
             g.node("width", "StridedSlice", {"shape", "b", "e", "s"},
                    {{"T", type("DT_INT32")},
                     {"Index", type("DT_INT32")},
                     {"shrink_axis_mask", integer(1)}});
             g.ints("two", {2}, GraphShape{});
             g.node("target", "Pack", {"width", "two"},
                    {{"T", type("DT_INT32")}, {"N", integer(2)}});
             g.node("y", "Reshape", {"x", "target"}, {{"Tshape", type("DT_INT32")}});
         },
         {3, 2},
         iota(6)},
    };
    for (const auto& c : cases) {
        TestGraph g;
        g.placeholder("x", {2, 3});
        c.build(g);
        const auto y = runOn(g, x);
        EXPECT_EQ(y.shape, c.shape) << c.what;
        EXPECT_EQ(y.floats, c.values) << c.what;
    }
}

TEST(GraphModel, ArithmeticAndReductions) {
    // Squares and a zero: the roots come out exact, and the zero reaches the edge cases of Log and
    // DivNoNan.
    const GraphTensor x({2, 2}, std::vector<float>{1, 4, 0, 9});
    struct Case {
        const char* op;
        std::vector<float> values;
    };
    // x is the left operand, which matters for Sub and DivNoNan: 1 - 10 = -9 and 9 / 20 = 0.45.
    for (const auto& c : {Case{"AddV2", {11, 24, 10, 29}}, Case{"Add", {11, 24, 10, 29}},
                          Case{"Sub", {-9, -16, -10, -11}}, Case{"Mul", {10, 80, 0, 180}},
                          Case{"DivNoNan", {0.1f, 0.2f, 0, 0.45f}}}) {
        TestGraph g;
        g.placeholder("x", {2, 2});
        g.floats("k", {2}, {10, 20});  // broadcast along the rows
        g.node("y", c.op, {"x", "k"}, {});
        EXPECT_EQ(runOn(g, x).floats, c.values) << c.op;
        // DivNoNan answers 0 where it divides by 0.
        if (std::string(c.op) == "DivNoNan") {
            // Dividing x by itself makes the 0 / 0 case. A NaN there would fail, as NaN equals
            // nothing.
            TestGraph z;
            z.placeholder("x", {2, 2});
            z.node("y", c.op, {"x", "x"}, {});
            EXPECT_EQ(runOn(z, x).floats, (std::vector<float>{1, 1, 0, 1}));
        }
    }
    // These are compared exactly too, so Sigmoid has to round just as 1 / (1 + exp(-x)) does in
    // float. Log of 0 must be minus infinity and not an error.
    for (const auto& c :
         {Case{"Neg", {-1, -4, -0.0f, -9}}, Case{"Square", {1, 16, 0, 81}},
          Case{"Sqrt", {1, 2, 0, 3}}, Case{"Log", {0, std::log(4.0f), -INFINITY, std::log(9.0f)}},
          Case{"Sigmoid",
               {1 / (1 + std::exp(-1.0f)), 1 / (1 + std::exp(-4.0f)), 0.5f,
                1 / (1 + std::exp(-9.0f))}}}) {
        TestGraph g;
        g.placeholder("x", {2, 2});
        g.node("y", c.op, {"x"}, {});
        EXPECT_EQ(runOn(g, x).floats, c.values) << c.op;
    }
    struct Reduce {
        const char* op;
        bool keep;
        GraphShape shape;
        std::vector<float> values;
    };
    // Axis -1 reduces along each row: 1 + 4 = 5 and 0 + 9 = 9. With `keep` the reduced axis stays
    // with size 1, so Max gives [2, 1].
    for (const auto& c : {Reduce{"Sum", false, {2}, {5, 9}}, Reduce{"Max", true, {2, 1}, {4, 9}},
                          Reduce{"Min", false, {2}, {1, 0}}}) {
        TestGraph g;
        g.placeholder("x", {2, 2});
        g.ints("axes", {-1});
        g.node("y", c.op, {"x", "axes"},
               {{"Tidx", type("DT_INT32")}, {"keep_dims", JSONValue::Object{{"b", c.keep}}}});
        const auto y = runOn(g, x);
        EXPECT_EQ(y.shape, c.shape) << c.op;
        EXPECT_EQ(y.floats, c.values) << c.op;
    }
}

TEST(GraphModel, ConvolutionsMatchAPlainLoop) {
    struct Case {
        const char* padding;
        std::int64_t strideY, strideX;
        // Operations folded into the convolution, in the order they apply; empty means a plain
        // Conv2D without a bias.
        std::vector<std::string> fused;
        GraphShape outShape;
    };
    // The input is batch, height, width, channels; the filter is height, width, input channels,
    // output channels. The even filter width makes SAME pad unevenly: 6 + 4 - 7 = 3 columns, one
    // left and two right.
    const GraphShape in{1, 5, 7, 3}, filter{3, 4, 3, 2};
    for (const auto& c :
         {Case{"SAME", 1, 1, {}, {1, 5, 7, 2}}, Case{"VALID", 1, 2, {}, {1, 3, 2, 2}},
          Case{"SAME", 2, 3, {"BiasAdd"}, {1, 3, 3, 2}},
          Case{"SAME", 1, 1, {"BiasAdd", "Relu"}, {1, 5, 7, 2}}}) {
        // The sizes follow from the shapes: 5 * 7 * 3 = 105 and 3 * 4 * 3 * 2 = 72.
        std::vector<float> x(105), w(72);
        for (std::size_t i = 0; i < x.size(); ++i)
            x[i] = std::sin(static_cast<float>(i));
        for (std::size_t i = 0; i < w.size(); ++i)
            w[i] = std::cos(static_cast<float>(i) * 0.7f);
        const std::vector<float> bias{0.5f, -0.25f};
        TestGraph g;
        g.placeholder("x", in);
        g.floats("w", filter, w);
        JSONValue::Object attrs{{"padding", text(c.padding)},
                                {"strides", ints({1, c.strideY, c.strideX, 1})},
                                {"data_format", text("NHWC")},
                                {"dilations", ints({1, 1, 1, 1})}};
        if (c.fused.empty()) {
            g.node("y", "Conv2D", {"x", "w"}, attrs);
        } else {
            g.floats("bias", {2}, bias);
            attrs["fused_ops"] = texts(c.fused);
            // Counts the inputs after x and the filter, here just the bias.
            attrs["num_args"] = integer(1);
            g.node("y", "_FusedConv2D", {"x", "w", "bias"}, attrs);
        }
        const auto y = runOn(g, GraphTensor(in, x));
        // This has to end the test on failure, because the loops below index the result by the
        // expected shape.
        ASSERT_EQ(y.shape, c.outShape) << c.padding;
        const bool same = std::string(c.padding) == "SAME";
        // SAME pads just enough for the last step to fit, and the halving leaves an odd remainder
        // for the bottom or right. With stride 2, (3 - 1) * 2 + 3 - 5 = 2, so one row goes on top.
        const auto padTop =
            same ? std::max<std::int64_t>((c.outShape[1] - 1) * c.strideY + 3 - 5, 0) / 2 : 0;
        const auto padLeft =
            same ? std::max<std::int64_t>((c.outShape[2] - 1) * c.strideX + 4 - 7, 0) / 2 : 0;
        for (std::int64_t oy = 0; oy < c.outShape[1]; ++oy)
            for (std::int64_t ox = 0; ox < c.outShape[2]; ++ox)
                for (std::int64_t o = 0; o < 2; ++o) {
                    // Summed in double as the reference. Each fused case begins with BiasAdd, so
                    // its sum can start from the output channel's bias.
                    double sum = c.fused.empty() ? 0 : bias[std::size_t(o)];
                    for (std::int64_t ky = 0; ky < 3; ++ky)
                        for (std::int64_t kx = 0; kx < 4; ++kx) {
                            const auto iy = oy * c.strideY - padTop + ky,
                                       ix = ox * c.strideX - padLeft + kx;
                            // Positions in the padding count as zeros, so they are skipped; under
                            // VALID none arise.
                            if (iy < 0 || iy >= 5 || ix < 0 || ix >= 7) continue;
                            // The filter is applied without flipping, and its output channel
                            // varies fastest, hence the `* 2 + o`.
                            for (std::int64_t ci = 0; ci < 3; ++ci)
                                sum += x[std::size_t((iy * 7 + ix) * 3 + ci)] *
                                       w[std::size_t(((ky * 4 + kx) * 3 + ci) * 2 + o)];
                        }
                    // Two fused operations mean that Relu follows the bias, so it cuts the sum
                    // after the bias is in.
                    if (c.fused.size() == 2) sum = std::max(sum, 0.0);
                    const auto at = std::size_t((oy * c.outShape[2] + ox) * 2 + o);
                    // The tolerance allows for the executor's float rounding and order of summing.
                    ASSERT_NEAR(y.floats[at], sum, 1e-5) << c.padding << " " << oy << " " << ox;
                }
    }
}

TEST(GraphModel, RefusesWhatItDoesNotKnowByName) {
    struct Case {
        const char* what;
        std::function<void(TestGraph&)> build;
        Kind kind;
        // Text the message must contain, so that whoever reads it learns which name was refused.
        const char* named;
    };
    const std::vector<Case> cases{
        {"an unknown operation", [](TestGraph& g) { g.node("y", "Erf", {"x"}, {}); },
         Kind::unsupported, "“Erf”"},
        {"an unknown attribute",
         [](TestGraph& g) {
             g.node("y", "Neg", {"x"}, {{"frobnicate", integer(1)}});
         },
         Kind::unsupported, "“frobnicate”"},
        {"an unknown type",
         [](TestGraph& g) {
             // An explicit "T" keeps `node` from filling in the float default.
             g.node("y", "Neg", {"x"}, {{"T", type("DT_INT64")}});
         },
         Kind::unsupported, "“DT_INT64”"},
        {"an unknown padding",
         [](TestGraph& g) {
             // The filter fits x's single channel, so the channel check cannot be what refuses
             // this graph.
             g.floats("w", {1, 1, 1, 1}, {1});
             g.node("y", "Conv2D", {"x", "w"}, {{"padding", text("EXPLICIT")}});
         },
         Kind::unsupported, "“EXPLICIT”"},
        {"a symmetric mirror",
         [](TestGraph& g) {
             // Nothing would be padded, yet the mode must still be refused. x has four axes and
             // the paddings cover two, so the kind also shows that the mode is judged before the
             // shapes.
             g.ints("p", {0, 0, 0, 0}, GraphShape{2, 2});
             g.node("y", "MirrorPad", {"x", "p"}, {{"mode", text("SYMMETRIC")}});
         },
         Kind::unsupported, "“SYMMETRIC”"},
        {"a fused batch norm",
         [](TestGraph& g) {
             g.floats("w", {1, 1, 1, 1}, {1});
             g.floats("b", {1}, {1});
             g.node("y", "_FusedConv2D", {"x", "w", "b"},
                    {{"padding", text("SAME")}, {"fused_ops", texts({"FusedBatchNorm"})}});
         },
         Kind::unsupported, "“FusedBatchNorm”"},
        {"a missing input", [](TestGraph& g) { g.node("y", "Neg", {"nowhere"}, {}); },
         Kind::malformed, "“nowhere”"},
        {"a cycle",
         [](TestGraph& g) {
             // Neither node depends on "x" and neither is named "y"; loading must find the cycle
             // without being asked for an output.
             g.node("a", "Neg", {"b"}, {});
             g.node("b", "Neg", {"a"}, {});
         },
         Kind::malformed, "cycle"},
        {"channels that do not fit, found at load",
         [](TestGraph& g) {
             // The filter wants two input channels and x has one. The placeholder's shape is fully
             // known, so this must fail in `load`, before a tensor is given.
             g.floats("w", {1, 1, 2, 1}, {1, 1});
             g.node("y", "Conv2D", {"x", "w"}, {{"padding", text("SAME")}});
         },
         Kind::shape, "channels"},
    };
    for (const auto& c : cases) {
        TestGraph g;
        g.placeholder("x", {1, 2, 2, 1});
        c.build(g);
        std::string message;
        // This call fills `message`, so it has to come before the search below.
        EXPECT_EQ(loadFailure(g, message), c.kind) << c.what;
        EXPECT_NE(message.find(c.named), std::string::npos) << c.what << ": " << message;
    }
}

TEST(GraphModel, RefusesWeightsThatDoNotMatchTheManifest) {
    TestGraph g;
    g.placeholder("x", {2});
    g.floats("k", {2}, {1, 2});
    g.node("y", "Mul", {"x", "k"}, {});
    std::string message;
    // Two floats make 8 bytes; 7 are too few, and the 12 tried further down are refused as well
    // instead of being cut to size.
    EXPECT_EQ(loadFailure(g, message, g.shardSize() - 1), Kind::weights);
    EXPECT_NE(message.find("fewer"), std::string::npos) << message;
    EXPECT_EQ(loadFailure(g, message, g.shardSize() + 4), Kind::weights);
    // A path that leaves the model's folder must be refused for its form, which the kind tells
    // apart from the plain name below that just has no file.
    EXPECT_EQ(loadFailure(g, message, std::nullopt, "../group1-shard1of1.bin"), Kind::malformed);
    EXPECT_EQ(loadFailure(g, message, std::nullopt, "other.bin"), Kind::missingFile);

    TempDir dir;
    const auto file = g.write(dir);
    // Opening the stream again empties the file, leaving JSON that breaks off after a key. The
    // parser's failure has to arrive as a `GraphModelError`, since another type would escape the
    // catch.
    std::ofstream(file) << "{\"modelTopology\": ";
    try {
        GraphModel::load(file);
        FAIL();
    } catch (const GraphModelError& e) {
        EXPECT_EQ(e.kind(), Kind::malformed);
    }
}

TEST(GraphModel, InputsAreCheckedBeforeAnythingRuns) {
    TestGraph g;
    // The open first axis accepts different batch sizes, while the 3 is binding.
    g.placeholder("x", {-1, 3});
    g.node("y", "Sigmoid", {"x"}, {});
    TempDir dir;
    const auto model = GraphModel::load(g.write(dir));
    EXPECT_EQ(model.inputs().front().shape, (GraphShape{-1, 3}));
    // Shapes alone are enough here: the open axis takes the 5 and Sigmoid passes it on.
    EXPECT_EQ(model.outputShapes({{"x", {5, 3}}}, {"y"}).front(), (GraphShape{5, 3}));
    // Returns the kind of the refusal, or `missingFile` if the run succeeds, which no check below
    // expects.
    auto kindOf = [&](const std::vector<GraphModel::NamedTensor>& inputs,
                      const std::vector<std::string>& outputs) {
        try {
            model.run(inputs, outputs);
        } catch (const GraphModelError& e) {
            return e.kind();
        }
        return Kind::missingFile;
    };
    // The kinds separate two mistakes: a tensor whose shape does not fit the placeholder, and one
    // whose five values do not fill its own [2, 3]. The second is built outside the `try`, so the
    // run has to report it, not the tensor's constructor.
    EXPECT_EQ(kindOf({{"x", GraphTensor({2, 4}, iota(8))}}, {"y"}), Kind::shape);
    EXPECT_EQ(kindOf({{"x", GraphTensor({2, 3}, iota(5))}}, {"y"}), Kind::input);
    EXPECT_EQ(kindOf({{"z", GraphTensor({2, 3}, iota(6))}}, {"y"}), Kind::input);
    EXPECT_EQ(kindOf({}, {"y"}), Kind::input);
    EXPECT_EQ(kindOf({{"x", GraphTensor({2, 3}, iota(6))}}, {"nothing"}), Kind::input);
    std::stop_source stop;
    // The stop is requested before the run begins and the inputs are valid, so `Cancelled` can
    // come only from the token.
    stop.request_stop();
    EXPECT_THROW(model.run({{"x", GraphTensor({1, 3}, iota(3))}}, {"y"}, stop.get_token()),
                 Cancelled);
}

TEST(NoteTranscriptionModel, AMissingModelSaysSoAndLogsWhereItWasLookedFor) {
    TempDir dir;
    std::vector<std::string> logged;
    // The sink belongs to the whole process and holds a reference to `logged`, so it is taken out
    // again before that vector goes away.
    SystemLog::setSink([&](SystemLog::Level, std::string_view line) { logged.emplace_back(line); });
    try {
        NoteTranscriptionModel model(dir.path() / "nothing-here");
        // Records the failure without leaving the test, so the sink is still reset below.
        ADD_FAILURE() << "no failure";
    } catch (const NoteModelMissing& e) {
        // The text shown to the user names no path; the path is in `file()` and in the log.
        EXPECT_EQ(std::string(e.what()),
                  "Cadrillo's installation is incomplete: its note finder is missing. Install "
                  "Cadrillo again.");
        EXPECT_EQ(e.file(), dir.path() / "nothing-here" / "model.json");
    }
    SystemLog::setSink({});
    // Comparing the whole list also proves that one line was logged and no more.
    EXPECT_EQ(logged,
              std::vector<std::string>{"The note finder's model is not at " +
                                       (dir.path() / "nothing-here" / "model.json").string()});
}
