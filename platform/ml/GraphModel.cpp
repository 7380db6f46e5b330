/*
 * Turns a JSON graph description and its weights files into an ordered list of nodes, then works
 * out shapes and tensors over that list. Loading parses the nodes, attaches the constants,
 * resolves names to indices and sorts so that inputs come first; the later passes rely on that
 * order. Planning visits the nodes the requested outputs need and settles shapes, axes and int32
 * values, throwing a GraphModelError for what does not fit. Running makes the same walk with that
 * plan, computes the float tensors and frees each one after its last reader. The graph is built
 * once by load and only read afterwards.
 */
#include "platform/ml/GraphModel.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <set>

#include "core/model/FileNaming.h"
#include "core/model/UserError.h"
#include "core/text/Base64.h"
#include "core/text/WholeNumber.h"
#include "platform/ml/GraphKernels.h"

namespace cadrillo {

namespace {

using Kind = GraphModelError::Kind;

// Marked noreturn so that callers can dereference an optional or pointer right after the check
// that calls it.
[[noreturn]] void fail(Kind kind, const std::string& what) {
    throw GraphModelError(kind, what);
}

std::string named(std::string_view text) {
    return "“" + std::string(text) + "”";
}

// A tensor never holds more elements than this, so sizes and offsets stay far from
// overflow whatever a model file claims.
constexpr std::int64_t maxElements = std::int64_t{1} << 31;

// The operations that plan and compute switch over. Several spellings in a model may share one
// entry: Add and AddV2 both become add, so later code does not tell them apart.
enum class Op {
    constant,
    placeholder,
    identity,
    shape,
    stridedSlice,
    pack,
    reshape,
    squeeze,
    expandDims,
    transpose,
    pad,
    mirrorPad,
    concat,
    conv2d,
    fusedConv2d,
    add,
    sub,
    mul,
    divNoNan,
    neg,
    square,
    sqrt,
    log,
    sigmoid,
    sum,
    max,
    min,
};

// The attribute list is a whitelist: parseNode refuses a node that carries any other key. Listing
// a key only lets it pass; use_cudnn_on_gpu, for one, is accepted and its value is not read.
struct OpInfo {
    std::string_view name;
    Op op;
    std::vector<std::string_view> attributes;
};

// A new operation needs an entry here, an input count in expectedInputs, a shape rule in plan and
// a branch in compute or moveData. If it works on floats alone it also belongs in isFloatOnly, and
// if it takes int32 indices, in checkInputTypes.
const std::vector<OpInfo>& knownOps() {
    static const std::vector<OpInfo> ops{
        {"Const", Op::constant, {"dtype", "value"}},
        {"Placeholder", Op::placeholder, {"dtype", "shape"}},
        {"Identity", Op::identity, {"T"}},
        {"Shape", Op::shape, {"T", "out_type"}},
        {"StridedSlice",
         Op::stridedSlice,
         {"T", "Index", "begin_mask", "end_mask", "ellipsis_mask", "new_axis_mask",
          "shrink_axis_mask"}},
        {"Pack", Op::pack, {"T", "N", "axis"}},
        {"Reshape", Op::reshape, {"T", "Tshape"}},
        {"Squeeze", Op::squeeze, {"T", "squeeze_dims"}},
        {"ExpandDims", Op::expandDims, {"T", "Tdim"}},
        {"Transpose", Op::transpose, {"T", "Tperm"}},
        {"Pad", Op::pad, {"T", "Tpaddings"}},
        {"MirrorPad", Op::mirrorPad, {"T", "Tpaddings", "mode"}},
        {"ConcatV2", Op::concat, {"T", "N", "Tidx"}},
        {"Conv2D",
         Op::conv2d,
         {"T", "data_format", "dilations", "explicit_paddings", "padding", "strides",
          "use_cudnn_on_gpu"}},
        {"_FusedConv2D",
         Op::fusedConv2d,
         {"T", "data_format", "dilations", "epsilon", "explicit_paddings", "fused_ops", "num_args",
          "padding", "strides", "use_cudnn_on_gpu"}},
        {"Add", Op::add, {"T"}},
        {"AddV2", Op::add, {"T"}},
        {"Sub", Op::sub, {"T"}},
        {"Mul", Op::mul, {"T"}},
        {"DivNoNan", Op::divNoNan, {"T"}},
        {"Neg", Op::neg, {"T"}},
        {"Square", Op::square, {"T"}},
        {"Sqrt", Op::sqrt, {"T"}},
        {"Log", Op::log, {"T"}},
        {"Sigmoid", Op::sigmoid, {"T"}},
        {"Sum", Op::sum, {"T", "Tidx", "keep_dims"}},
        {"Max", Op::max, {"T", "Tidx", "keep_dims"}},
        {"Min", Op::min, {"T", "Tidx", "keep_dims"}},
    };
    return ops;
}

// Names the operations whose kernels read the floats of a tensor. parseNode refuses them with an
// int32 type, which is why an int32 result can be left to moveData alone.
bool isFloatOnly(Op op) {
    switch (op) {
        case Op::conv2d:
        case Op::fusedConv2d:
        case Op::add:
        case Op::sub:
        case Op::mul:
        case Op::divNoNan:
        case Op::neg:
        case Op::square:
        case Op::sqrt:
        case Op::log:
        case Op::sigmoid:
        case Op::sum:
        case Op::max:
        case Op::min:
            return true;
        default:
            return false;
    }
}

}  // namespace

// The loaded graph, held by GraphModel through a shared pointer. Indices in inputs, after and
// byName all refer to positions in nodes.
struct GraphModel::Graph {
    struct Node {
        std::string name;
        std::string opName;
        Op op = Op::identity;
        // While load is still resolving names these are positions in the file; they are renumbered
        // to positions in nodes just before the node is stored.
        std::vector<std::size_t> inputs;  // data inputs, in order
        std::vector<std::size_t> after;   // control inputs: only ordering
        GraphDType dtype = GraphDType::float32;
        // Bit i of each mask speaks about entry i of the begin, end and strides lists, not about
        // axis i of the input; an ellipsis or new axis shifts the two apart.
        std::int64_t beginMask = 0, endMask = 0, ellipsisMask = 0, newAxisMask = 0,
                     shrinkAxisMask = 0;
        // As the model gives it, so it may be negative; plan normalises it against the rank and
        // puts the result in Planned::axis.
        std::int64_t axis = 0;
        // Set for convolutions only, as four numbers in NHWC order with the first and last equal
        // to 1.
        std::vector<std::int64_t> strides;
        bool samePadding = false;
        bool bias = false;
        bool relu = false;
        // Empty means that every axis of size 1 is dropped.
        std::vector<std::int64_t> squeezeDims;
        bool keepDims = false;
        GraphShape declaredShape;  // Placeholder; -1 any size
        bool hasDeclaredShape = false;
        std::shared_ptr<const GraphTensor> value;  // Const
    };
    std::vector<Node> nodes;  // in an order where every node follows its inputs
    // Finds outputs and inputs by name; the transparent comparator allows lookups without building
    // a std::string.
    std::map<std::string, std::size_t, std::less<>> byName;
};

namespace {

using Graph = GraphModel::Graph;
using Node = Graph::Node;

// ---- Reading model.json ----

std::string describe(const Node& node) {
    return "Node " + named(node.name) + " (" + node.opName + ")";
}

// Fetches a key that must be present. The text in where starts the error message, so it should
// read as the subject of a sentence.
const JSONValue& member(const JSONValue& object, std::string_view key, const std::string& where) {
    const auto* v = object.find(key);
    if (!v) fail(Kind::malformed, where + " has no " + named(key) + ".");
    return *v;
}

// Accepts both "3" and 3, because the JSON form of protocol buffers writes 64-bit integers as
// strings.
std::optional<std::int64_t> wholeNumber(const JSONValue& v) {
    if (const auto* s = v.asString()) return text::parseWholeNumber(*s);
    if (const auto* d = v.asNumber()) {
        // Below 9e15 a double still holds every whole number exactly, so the cast loses nothing.
        // NaN fails the first comparison and infinity the second.
        if (*d == std::trunc(*d) && std::fabs(*d) < 9e15) return static_cast<std::int64_t>(*d);
    }
    return std::nullopt;
}

// Takes both spellings in use: DT_FLOAT from node attributes and float32 from the weights
// manifest. Both accepted types are four bytes wide, which readWeights relies on when it computes
// sizes.
GraphDType dtypeFrom(const std::string& text, const std::string& where) {
    if (text == "DT_FLOAT" || text == "float32") return GraphDType::float32;
    if (text == "DT_INT32" || text == "int32") return GraphDType::int32;
    fail(Kind::unsupported,
         where + " uses the type " + named(text) + ", which this executor does not know.");
}

GraphShape shapeFrom(const JSONValue& shape, const std::string& where) {
    // {"dim": [{"size": "-1"}, ...]}; no "dim" is a scalar.
    GraphShape out;
    if (const auto* unknown = shape.find("unknownRank");
        unknown && unknown->asBool() && *unknown->asBool())
        fail(Kind::unsupported, where + " has a shape of unknown rank.");
    const auto* dims = shape.find("dim");
    if (!dims) return out;
    if (!dims->asArray()) fail(Kind::malformed, where + " has a shape that is not a list.");
    for (const auto& d : *dims->asArray()) {
        const auto* size = d.find("size");
        // A dimension without a size counts as 0, since zeros are left out of this JSON form. The
        // value -1 is kept and stands for any size, so {"size": "-1"}, {"size": "3"} becomes [-1,
        // 3].
        auto n = size ? wholeNumber(*size) : std::optional<std::int64_t>(0);
        if (!n || *n < -1 || *n > maxElements) fail(Kind::malformed, where + " has a bad shape.");
        out.push_back(*n);
    }
    return out;
}

// A typed view of one node's attributes. It owns nothing: both pointers refer to the JSON and the
// node being parsed, so it must not outlive parseNode. A null object means the node has no
// attributes, and every getter then answers as if the key were absent.
struct Attributes {
    const JSONValue::Object* object = nullptr;
    const Node* node = nullptr;

    const JSONValue* find(std::string_view key) const {
        if (!object) return nullptr;
        auto it = object->find(key);
        return it == object->end() ? nullptr : &it->second;
    }
    std::string where() const { return describe(*node); }

    // An absent attribute gives nullopt and leaves the choice to the caller, while one that is
    // present without a readable type is an error.
    std::optional<GraphDType> type(std::string_view key) const {
        const auto* a = find(key);
        if (!a) return std::nullopt;
        const auto* t = a->find("type");
        if (!t || !t->asString())
            fail(Kind::malformed,
                 where() + " has a type attribute " + named(key) + " without a type.");
        return dtypeFrom(*t->asString(), where());
    }
    // The fallback applies only when the whole attribute is absent. With fallback 1, a missing
    // num_args gives 1, but a num_args that is present without its "i" gives 0.
    std::int64_t integer(std::string_view key, std::int64_t fallback) const {
        const auto* a = find(key);
        if (!a) return fallback;
        const auto* i = a->find("i");
        if (!i) return 0;  // a zero is written without its value
        auto n = wholeNumber(*i);
        if (!n) fail(Kind::malformed, where() + " has a bad number in " + named(key) + ".");
        return *n;
    }
    // An absent attribute, an absent list and an absent "i" all give an empty result, so callers
    // cannot tell them apart and must treat empty as the default.
    std::vector<std::int64_t> integers(std::string_view key) const {
        std::vector<std::int64_t> out;
        const auto* a = find(key);
        const auto* list = a ? a->find("list") : nullptr;
        const auto* values = list ? list->find("i") : nullptr;
        if (!values) return out;
        if (!values->asArray())
            fail(Kind::malformed, where() + " has a bad list in " + named(key) + ".");
        for (const auto& v : *values->asArray()) {
            auto n = wholeNumber(v);
            if (!n) fail(Kind::malformed, where() + " has a bad number in " + named(key) + ".");
            out.push_back(*n);
        }
        return out;
    }
    // Texts are bytes in the model and so arrive in base64: "U0FNRQ==" comes back as "SAME". The
    // comparisons elsewhere are made on the decoded text.
    std::optional<std::string> string(std::string_view key) const {
        const auto* a = find(key);
        const auto* s = a ? a->find("s") : nullptr;
        if (!s) return std::nullopt;
        auto bytes = s->asString() ? text::base64Decoded(*s->asString()) : std::nullopt;
        if (!bytes) fail(Kind::malformed, where() + " has a bad text in " + named(key) + ".");
        return bytes;
    }
    // The list form of string, with each entry decoded separately. The order is kept because
    // readConvAttributes compares the whole sequence.
    std::vector<std::string> strings(std::string_view key) const {
        std::vector<std::string> out;
        const auto* a = find(key);
        const auto* list = a ? a->find("list") : nullptr;
        const auto* values = list ? list->find("s") : nullptr;
        if (!values) return out;
        if (!values->asArray())
            fail(Kind::malformed, where() + " has a bad list in " + named(key) + ".");
        for (const auto& v : *values->asArray()) {
            auto bytes = v.asString() ? text::base64Decoded(*v.asString()) : std::nullopt;
            if (!bytes) fail(Kind::malformed, where() + " has a bad text in " + named(key) + ".");
            out.push_back(*bytes);
        }
        return out;
    }
    // Absent at any level reads as false, in line with false values being left out of the JSON.
    bool flag(std::string_view key) const {
        const auto* a = find(key);
        const auto* b = a ? a->find("b") : nullptr;
        return b && b->asBool() && *b->asBool();
    }
};

// Checks and stores what the convolution kernels can do, for the plain and the fused form. It
// reads node.op, so that must be set before the call.
void readConvAttributes(Node& node, const Attributes& attrs) {
    const auto w = attrs.where();
    // A missing data_format passes as NHWC, whereas a missing padding is refused below because
    // there is no value to assume.
    if (auto format = attrs.string("data_format"); format && *format != "NHWC")
        fail(Kind::unsupported,
             w + " has data_format " + named(*format) + "; only NHWC runs here.");
    auto padding = attrs.string("padding");
    if (!padding || (*padding != "SAME" && *padding != "VALID"))
        fail(Kind::unsupported,
             w + " has padding " + named(padding.value_or("")) + "; only SAME and VALID run here.");
    node.samePadding = *padding == "SAME";
    if (!attrs.integers("explicit_paddings").empty())
        fail(Kind::unsupported, w + " has explicit_paddings, which this executor does not know.");
    for (auto d : attrs.integers("dilations"))
        if (d != 1) fail(Kind::unsupported, w + " has dilations other than 1.");
    // The list follows NHWC, so entry 1 is the vertical stride and entry 2 the horizontal one.
    // Batch and channel strides must be 1, and both others at least 1, because planConv2d divides
    // by them.
    node.strides = attrs.integers("strides");
    if (node.strides.empty()) node.strides = {1, 1, 1, 1};
    if (node.strides.size() != 4 || node.strides[0] != 1 || node.strides[3] != 1 ||
        node.strides[1] < 1 || node.strides[2] < 1)
        fail(Kind::unsupported, w + " has strides other than [1, y, x, 1].");
    if (node.op == Op::fusedConv2d) {
        // The comparison is on the exact sequence, so {"Relu", "BiasAdd"} or a lone "Relu" is
        // refused. Bias is therefore present in every accepted fused convolution, and only the
        // Relu varies.
        const auto fused = attrs.strings("fused_ops");
        const bool biasAdd = fused == std::vector<std::string>{"BiasAdd"};
        const bool biasRelu = fused == std::vector<std::string>{"BiasAdd", "Relu"};
        if (!biasAdd && !biasRelu) {
            std::string list;
            for (const auto& f : fused)
                list += (list.empty() ? "" : ", ") + f;
            fail(Kind::unsupported,
                 w + " fuses " + named(list) + "; only BiasAdd and BiasAdd + Relu run here.");
        }
        // The one extra argument is the bias, which makes it input 2 and gives the count of 3 in
        // expectedInputs.
        if (attrs.integer("num_args", 1) != 1)
            fail(Kind::unsupported, w + " has num_args other than 1.");
        node.bias = true;
        node.relu = biasRelu;
    }
}

// Counts data inputs only; control inputs are kept apart. Because parseNode enforces this number,
// plan and compute can index their inputs without checking the length.
std::size_t expectedInputs(const Node& node, const Attributes& attrs) {
    switch (node.op) {
        case Op::constant:
        case Op::placeholder:
            return 0;
        case Op::identity:
        case Op::shape:
        case Op::squeeze:
        case Op::neg:
        case Op::square:
        case Op::sqrt:
        case Op::log:
        case Op::sigmoid:
            return 1;
        case Op::stridedSlice:
            return 4;
        case Op::pack:
            // N is raised to at least 1, so a negative number never turns into a huge unsigned
            // count and the first input always exists.
            return static_cast<std::size_t>(std::max<std::int64_t>(attrs.integer("N", 1), 1));
        case Op::concat:
            // The axis tensor follows the N parts as the last input, so N = 2 expects 3 inputs.
            return static_cast<std::size_t>(std::max<std::int64_t>(attrs.integer("N", 1), 1)) + 1;
        case Op::fusedConv2d:
            return 3;
        // Covers the two-operand arithmetic, the plain convolution and the operations that take
        // one tensor plus an int32 tensor of axes, shape or paddings.
        default:
            return 2;
    }
}

// A node whose inputs are still names. They can only become indices once all nodes are read,
// because a node may refer to one that comes later in the file.
struct Parsed {
    Node node;
    std::vector<std::string> inputNames;
    std::vector<std::string> controlNames;
};

// Builds one node from its JSON and refuses anything it does not recognise, so that a model never
// runs with an instruction silently ignored. The order matters: the operation picks the allowed
// attributes, then the types are read, then the attributes of that operation, and last the inputs,
// whose number may depend on N.
Parsed parseNode(const JSONValue& json) {
    Parsed parsed;
    Node& node = parsed.node;
    const auto* name = json.find("name");
    const auto* op = json.find("op");
    if (!name || !name->asString() || !op || !op->asString())
        fail(Kind::malformed, "The model has a node without a name or an operation.");
    node.name = *name->asString();
    node.opName = *op->asString();
    const auto& ops = knownOps();
    const auto info = std::find_if(ops.begin(), ops.end(),
                                   [&](const OpInfo& i) { return i.name == node.opName; });
    if (info == ops.end())
        fail(Kind::unsupported, "The model uses the operation " + named(node.opName) + " (node " +
                                    named(node.name) + "), which this executor does not know.");
    node.op = info->op;

    Attributes attrs;
    attrs.node = &node;
    if (const auto* a = json.find("attr")) {
        attrs.object = a->asObject();
        if (!attrs.object)
            fail(Kind::malformed, describe(node) + " has attributes that are no object.");
        // Going through the keys that are present, rather than the expected ones, is what catches
        // an unfamiliar attribute; a missing one is left to the getter that reads it.
        for (const auto& [key, value] : *attrs.object) {
            if (std::find(info->attributes.begin(), info->attributes.end(), key) ==
                info->attributes.end())
                fail(Kind::unsupported, describe(node) + " has the attribute " + named(key) +
                                            ", which this executor does not know.");
        }
    }
    // Every type attribute must name a type we know; index types must be int32.
    for (std::string_view key :
         {"Index", "Tshape", "Tdim", "Tperm", "Tpaddings", "Tidx", "out_type"}) {
        if (auto t = attrs.type(key); t && *t != GraphDType::int32)
            fail(Kind::unsupported, describe(node) + " has " + std::string(key) +
                                        " float32; only int32 indices run here.");
    }
    // Constants and placeholders name their type under "dtype" and the other operations under "T".
    // For Shape this is the type of its input; plan gives the result int32.
    node.dtype = attrs.type(node.op == Op::constant || node.op == Op::placeholder ? "dtype" : "T")
                     .value_or(GraphDType::float32);
    if (isFloatOnly(node.op) && node.dtype != GraphDType::float32)
        fail(Kind::unsupported, describe(node) + " works on int32; it runs here on float32 only.");

    switch (node.op) {
        case Op::stridedSlice:
            node.beginMask = attrs.integer("begin_mask", 0);
            node.endMask = attrs.integer("end_mask", 0);
            node.ellipsisMask = attrs.integer("ellipsis_mask", 0);
            node.newAxisMask = attrs.integer("new_axis_mask", 0);
            node.shrinkAxisMask = attrs.integer("shrink_axis_mask", 0);
            break;
        case Op::pack:
            node.axis = attrs.integer("axis", 0);
            break;
        case Op::squeeze:
            node.squeezeDims = attrs.integers("squeeze_dims");
            break;
        case Op::mirrorPad: {
            auto mode = attrs.string("mode");
            if (!mode || *mode != "REFLECT")
                fail(Kind::unsupported, describe(node) + " has mode " + named(mode.value_or("")) +
                                            "; only REFLECT runs here.");
            break;
        }
        case Op::conv2d:
        case Op::fusedConv2d:
            readConvAttributes(node, attrs);
            break;
        case Op::sum:
        case Op::max:
        case Op::min:
            node.keepDims = attrs.flag("keep_dims");
            break;
        case Op::placeholder:
            if (node.dtype != GraphDType::float32)
                fail(Kind::unsupported, describe(node) + " takes int32; inputs here are float32.");
            // Without a shape attribute hasDeclaredShape stays false, which keeps "nothing
            // declared" apart from a declared scalar, since both have an empty declaredShape.
            if (const auto* shape = attrs.find("shape")) {
                node.declaredShape =
                    shapeFrom(member(*shape, "shape", describe(node)), describe(node));
                node.hasDeclaredShape = true;
            }
            break;
        default:
            break;
    }

    if (const auto* inputs = json.find("input")) {
        if (!inputs->asArray())
            fail(Kind::malformed, describe(node) + " has inputs that are no list.");
        for (const auto& input : *inputs->asArray()) {
            if (!input.asString())
                fail(Kind::malformed, describe(node) + " has an input that is no name.");
            std::string ref = *input.asString();
            // A leading '^' marks a control input, which orders execution but carries no tensor.
            // It does not count towards the expected inputs.
            if (!ref.empty() && ref.front() == '^') {
                parsed.controlNames.push_back(ref.substr(1));
                continue;
            }
            // "conv:0" and "conv" mean the same node, so the suffix is cut off, and "conv:1" is
            // refused. If what follows the colon is no whole number, the colon is taken as part of
            // the name.
            if (auto colon = ref.rfind(':'); colon != std::string::npos) {
                auto index = text::parseWholeNumber(std::string_view(ref).substr(colon + 1));
                if (index && *index != 0)
                    fail(Kind::unsupported, describe(node) + " reads output " +
                                                std::to_string(*index) + " of " +
                                                named(ref.substr(0, colon)) +
                                                "; every operation here has one output.");
                if (index) ref.resize(colon);
            }
            parsed.inputNames.push_back(ref);
        }
    }
    if (parsed.inputNames.size() != expectedInputs(node, attrs))
        fail(Kind::malformed, describe(node) + " has " + std::to_string(parsed.inputNames.size()) +
                                  " inputs; it takes " +
                                  std::to_string(expectedInputs(node, attrs)) + ".");
    return parsed;
}

// ---- Weights ----

std::string readWholeFile(const std::filesystem::path& file, const std::string& what) {
    // With an error code the check reports a bad path as false instead of throwing a filesystem
    // exception, so the caller sees a GraphModelError. A file that cannot be opened leaves the
    // stream failed and is reported below.
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error))
        fail(Kind::missingFile, "The " + what + " " + named(file.string()) + " is not there.");
    std::ifstream in(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof())
        fail(Kind::missingFile, "The " + what + " " + named(file.string()) + " could not be read.");
    return bytes;
}

// Reads every weights group into tensors keyed by name. Within a group the files are joined into
// one run of bytes, and the weights lie in it back to back in manifest order, so the running
// offset alone says where each begins. The tensors are shared and const, which lets Const nodes
// and plans refer to them without copying.
std::map<std::string, std::shared_ptr<const GraphTensor>, std::less<>> readWeights(
    const JSONValue& manifest, const std::filesystem::path& folder) {
    static_assert(std::endian::native == std::endian::little,
                  "weights files are little-endian and read as they are");
    std::map<std::string, std::shared_ptr<const GraphTensor>, std::less<>> out;
    if (!manifest.asArray()) fail(Kind::malformed, "The model's weightsManifest is not a list.");
    for (const auto& group : *manifest.asArray()) {
        const auto& paths = member(group, "paths", "A weights group");
        const auto& weights = member(group, "weights", "A weights group");
        if (!paths.asArray() || !weights.asArray())
            fail(Kind::malformed, "A weights group has no lists of paths and weights.");
        std::string bytes;
        std::vector<std::string> names;
        for (const auto& p : *paths.asArray()) {
            // The manifest is outside input: it may only name files beside model.json.
            if (!p.asString() || !FileNaming::isPlainComponent(*p.asString()))
                fail(Kind::malformed,
                     "The weights manifest names a file outside the model's folder.");
            names.push_back(*p.asString());
            // The files are joined in the listed order, because one weight may begin at the end of
            // one file and continue in the next.
            bytes += readWholeFile(folder / *p.asString(), "weights file");
        }
        std::string fileNames;
        for (const auto& n : names)
            fileNames += (fileNames.empty() ? "" : ", ") + named(n);
        // Starts again for each group, as each group has its own bytes.
        std::int64_t offset = 0;
        for (const auto& w : *weights.asArray()) {
            const auto* name = w.find("name");
            if (!name || !name->asString())
                fail(Kind::malformed, "A weight of the manifest has no name.");
            const auto where = "The weight " + named(*name->asString());
            if (const auto* object = w.asObject()) {
                // An extra key could change how the bytes are to be read, so it is refused rather
                // than skipped.
                for (const auto& [key, value] : *object)
                    if (key != "name" && key != "shape" && key != "dtype")
                        fail(Kind::unsupported,
                             where + " has " + named(key) + ", which this executor does not know.");
            }
            const auto* dtypeText = w.find("dtype");
            if (!dtypeText || !dtypeText->asString())
                fail(Kind::malformed, where + " has no dtype.");
            const auto dtype = dtypeFrom(*dtypeText->asString(), where);
            GraphShape shape;
            const auto& shapeJSON = member(w, "shape", where);
            if (!shapeJSON.asArray())
                fail(Kind::malformed, where + " has a shape that is not a list.");
            // An empty shape leaves the count at 1, the single element of a scalar.
            std::int64_t count = 1;
            for (const auto& d : *shapeJSON.asArray()) {
                auto n = wholeNumber(d);
                // Dividing the limit checks the product before it is formed. For [3, 3, 3, 32] the
                // count goes 3, 9, 27, 864. A zero dimension makes the count 0, and the weight
                // then takes no bytes.
                if (!n || *n < 0 || *n > maxElements || (*n > 0 && count > maxElements / *n))
                    fail(Kind::malformed, where + " has a bad shape.");
                count *= *n;
                shape.push_back(*n);
            }
            // Both element types take four bytes, so 864 elements take 3456. The count is at most
            // 2^31, so neither this nor the sum with the offset can overflow.
            const auto size = count * 4;
            // Has to come before the copy, which reads straight from the joined bytes.
            if (offset + size > static_cast<std::int64_t>(bytes.size()))
                fail(Kind::weights, "The weights file " + fileNames + " holds " +
                                        std::to_string(bytes.size()) +
                                        " bytes, fewer than its manifest describes.");
            auto tensor = std::make_shared<GraphTensor>();
            tensor->dtype = dtype;
            tensor->shape = shape;
            if (dtype == GraphDType::float32) {
                tensor->floats.resize(static_cast<std::size_t>(count));
                std::memcpy(tensor->floats.data(), bytes.data() + offset,
                            static_cast<std::size_t>(size));
            } else {
                tensor->ints.resize(static_cast<std::size_t>(count));
                std::memcpy(tensor->ints.data(), bytes.data() + offset,
                            static_cast<std::size_t>(size));
            }
            offset += size;
            // Names must be unique over all groups, because load finds the values of a Const node
            // by name alone.
            if (!out.emplace(*name->asString(), std::move(tensor)).second)
                fail(Kind::malformed, where + " appears twice in the manifest.");
        }
        // Left over bytes mean the manifest and the files do not belong together, in which case
        // the weights read so far could be shifted, so the load fails.
        if (offset != static_cast<std::int64_t>(bytes.size()))
            fail(Kind::weights,
                 "The weights file " + fileNames + " holds " + std::to_string(bytes.size()) +
                     " bytes, more than its manifest describes (" + std::to_string(offset) + ").");
    }
    return out;
}

// ---- Planning: every shape, and every int32 value, before anything runs ----

struct Planned {
    // What plan settles for one node. Type and shape are set for every planned node; perm,
    // padding, slice, conv, axis and reduced are filled only by the operations that use them and
    // keep their defaults elsewhere.
    GraphDType dtype = GraphDType::float32;
    GraphShape shape;
    std::shared_ptr<const GraphTensor> value;  // known before running
    std::vector<std::int64_t> perm;
    std::vector<std::pair<std::int64_t, std::int64_t>> padding;
    GraphKernels::SliceAxes slice;
    GraphKernels::Conv2DShape conv;
    std::int64_t axis = 0;
    std::vector<bool> reduced;
};

// Adds the node to the message, so callers write only the part after the colon.
[[noreturn]] void shapeFail(const Node& node, const std::string& what) {
    fail(Kind::shape, describe(node) + ": " + what);
}

// The int32 values of a planned input that must be known before running.
const std::vector<std::int32_t>& knownInts(const Node& node, const Planned& input,
                                           const std::string& what) {
    // A value is present for constants, for identities of them, and for int32 results worked out
    // during planning. The returned reference points into that tensor, so it is valid for as long
    // as the planned input holds it.
    if (!input.value || input.dtype != GraphDType::int32)
        fail(Kind::unsupported,
             describe(node) + " needs its " + what + " as int32 values known before running.");
    return input.value->ints;
}

// Maps a negative axis to count from the end: with rank 4, -1 becomes 3 and -5 is refused. Rank 0
// has no valid axis at all, so a scalar always fails here.
std::int64_t normalisedAxis(const Node& node, std::int64_t axis, std::int64_t rank) {
    if (axis < -rank || axis >= rank)
        shapeFail(node, "axis " + std::to_string(axis) + " is outside rank " +
                            std::to_string(rank) + ".");
    return axis < 0 ? axis + rank : axis;
}

// Run on every planned shape before anything of that size is allocated. It tests against the limit
// divided by d, so the product is never formed when it would pass maxElements.
void checkSize(const Node& node, const GraphShape& shape) {
    std::int64_t n = 1;
    for (auto d : shape) {
        if (d < 0) shapeFail(node, "a negative dimension in " + shapeText(shape) + ".");
        if (d > 0 && n > maxElements / d) shapeFail(node, shapeText(shape) + " is too large.");
        n *= d;
    }
}

// TensorFlow's strided slice: the sparse slice request (with its ellipsis, new and shrunk
// axes) made dense over the input's axes, then each axis clamped the way TensorFlow does.
void planStridedSlice(const Node& node, const Planned& input,
                      const std::vector<std::int32_t>& begin, const std::vector<std::int32_t>& end,
                      const std::vector<std::int32_t>& strides, Planned& out) {
    if (begin.size() != end.size() || begin.size() != strides.size())
        shapeFail(node, "begin, end and strides differ in length.");
    const auto rank = static_cast<std::int64_t>(input.shape.size());
    auto sparseDims = static_cast<std::int64_t>(begin.size());
    // Leaves room for the entry that may be added below, so every shift by an entry index stays
    // within 64 bits.
    if (sparseDims > 62) shapeFail(node, "too many slice entries.");
    auto ellipsis = node.ellipsisMask;
    // Clearing the lowest set bit must leave nothing: 4 & 3 is 0, while 5 & 4 is 4 and stands for
    // two ellipses.
    if ((ellipsis & (ellipsis - 1)) != 0) shapeFail(node, "more than one ellipsis.");
    std::vector<std::int64_t> sBegin(begin.begin(), begin.end()), sEnd(end.begin(), end.end()),
        sStride(strides.begin(), strides.end());
    // Adding the implied ellipsis as a real entry lets the loop below handle both cases alike. Its
    // begin, end and stride are never read, since the ellipsis branch marks its axes as masked.
    if (ellipsis == 0) {
        // No ellipsis: one is implied after the last entry.
        ellipsis = std::int64_t{1} << sparseDims;
        ++sparseDims;
        sBegin.push_back(0);
        sEnd.push_back(0);
        sStride.push_back(1);
    }
    // New axes behind the ellipsis use an entry but no input axis. They are counted so that the
    // ellipsis is not made too short by them.
    std::int64_t newAxesAfterEllipsis = 0;
    bool afterEllipsis = false;
    for (std::int64_t i = 0; i < sparseDims; ++i) {
        if ((ellipsis >> i) & 1)
            afterEllipsis = true;
        else if (afterEllipsis && ((node.newAxisMask >> i) & 1))
            ++newAxesAfterEllipsis;
    }
    // Negative markers cannot collide with a real axis number in finalAxes, which starts at 0.
    constexpr std::int64_t newAxis = -1, shrunk = -2;
    std::vector<std::int64_t> dBegin(static_cast<std::size_t>(rank), 0), dEnd(dBegin),
        dStride(static_cast<std::size_t>(rank), 1);
    std::vector<bool> dBeginMasked(static_cast<std::size_t>(rank)), dEndMasked(dBeginMasked),
        dShrink(dBeginMasked);
    std::vector<std::int64_t> finalAxes;  // dense axis, newAxis or shrunk
    std::int64_t full = 0;
    for (std::int64_t i = 0; i < sparseDims; ++i) {
        // The ellipsis is tested first and the new axis second, so for an entry with several mask
        // bits the earlier branch wins.
        const auto bit = std::int64_t{1} << i;
        if (ellipsis & bit) {
            // The ellipsis runs up to the axis where the remaining entries must start. Rank 4 with
            // two entries, the ellipsis first, gives 4 - 2 + 1 = 3: it covers axes 0 to 2 and
            // leaves axis 3. Rank 3 with ellipsis, new axis and index gives 3 - 3 + 1 + 1 = 2.
            const auto next = std::min(rank - (sparseDims - i) + 1 + newAxesAfterEllipsis, rank);
            for (; full < next; ++full) {
                const auto f = static_cast<std::size_t>(full);
                dBeginMasked[f] = dEndMasked[f] = true;
                finalAxes.push_back(full);
            }
        } else if (node.newAxisMask & bit) {
            finalAxes.push_back(newAxis);
        } else {
            if (full >= rank)
                shapeFail(node, "more slice entries than the input " + shapeText(input.shape) +
                                    " has axes.");
            const auto f = static_cast<std::size_t>(full);
            const auto si = static_cast<std::size_t>(i);
            dBegin[f] = sBegin[si];
            dEnd[f] = sEnd[si];
            dStride[f] = sStride[si];
            dBeginMasked[f] = (node.beginMask & bit) != 0;
            dEndMasked[f] = (node.endMask & bit) != 0;
            dShrink[f] = (node.shrinkAxisMask & bit) != 0;
            // A shrunk axis is still sliced, to one element, but leaves no axis in the result
            // shape.
            finalAxes.push_back(dShrink[f] ? shrunk : full);
            ++full;
        }
    }
    GraphKernels::SliceAxes axes;
    for (std::int64_t a = 0; a < rank; ++a) {
        const auto f = static_cast<std::size_t>(a);
        const auto dim = input.shape[f];
        const auto stride = dStride[f];
        if (stride == 0) shapeFail(node, "a stride of 0.");
        std::int64_t b = 0, size = 0;
        if (dShrink[f]) {
            // A single index is not clamped as a range end is. For size 5, -1 becomes 4, while 5
            // and -6 are refused.
            b = dBegin[f] < 0 ? dBegin[f] + dim : dBegin[f];
            if (b < 0 || b >= dim)
                shapeFail(node, "index " + std::to_string(dBegin[f]) + " is outside " +
                                    shapeText(input.shape) + ".");
            size = 1;
        } else {
            // The bounds a range end may reach. Going backwards the end is exclusive too, so it
            // must be able to stand at -1, one before the first element, or element 0 could not be
            // included.
            const std::int64_t lower = stride > 0 ? 0 : -1;
            const std::int64_t upper = stride > 0 ? dim : dim - 1;
            auto canonical = [&](std::int64_t x, bool masked, bool isEnd) {
                // A masked end takes the bound on its side of the walk. For size 5 and stride -1,
                // begin becomes 4 and end becomes -1, which yields all 5 elements in reverse.
                if (masked) return (stride > 0) != isEnd ? lower : upper;
                const auto fwd = x < 0 ? dim + x : x;
                return std::clamp(fwd, lower, upper);
            };
            b = canonical(dBegin[f], dBeginMasked[f], false);
            const auto e = canonical(dEnd[f], dEndMasked[f], true);
            // The size is the interval divided by the stride, rounded up: size 10 with begin 1,
            // end -1 and stride 3 gives 9 - 1 = 8, then 8 / 3 + 1 = 3 elements, at 1, 4 and 7. An
            // interval that runs against the stride, or is 0, leaves the size at 0.
            const auto interval = e - b;
            if (interval != 0 && (interval > 0) == (stride > 0))
                size = interval / stride + (interval % stride != 0 ? 1 : 0);
        }
        axes.begin.push_back(b);
        axes.stride.push_back(stride);
        axes.size.push_back(size);
    }
    // The kernel gets one entry per input axis, whereas the result shape also has the new axes and
    // lacks the shrunk ones. The element count is the same for both, as these axes have size 1.
    out.shape.clear();
    for (auto a : finalAxes) {
        if (a == newAxis)
            out.shape.push_back(1);
        else if (a != shrunk)
            out.shape.push_back(axes.size[static_cast<std::size_t>(a)]);
    }
    out.slice = std::move(axes);
}

// Lines the shapes up at their last axes and treats missing leading axes as 1. [4, 3] with [3]
// compares 4 with 1 and 3 with 3 and gives [4, 3]; [4, 3] with [4] fails on 3 against 4.
GraphShape broadcast(const Node& node, const GraphShape& a, const GraphShape& b) {
    GraphShape out(std::max(a.size(), b.size()));
    for (std::size_t i = 0; i < out.size(); ++i) {
        const auto da = i < out.size() - a.size() ? 1 : a[i - (out.size() - a.size())];
        const auto db = i < out.size() - b.size() ? 1 : b[i - (out.size() - b.size())];
        if (da != db && da != 1 && db != 1)
            shapeFail(node, shapeText(a) + " and " + shapeText(b) + " do not broadcast.");
        // Taking the other side when one is 1, rather than the larger, also gives 0 for 1 against
        // 0.
        out[i] = da == 1 ? db : da;
    }
    return out;
}

// Picks the vector that matches the element type. The caller must choose T from the tensor's
// dtype, because the other vector does not hold its values.
template <typename T>
const std::vector<T>& valuesOf(const GraphTensor& t) {
    if constexpr (std::is_same_v<T, float>)
        return t.floats;
    else
        return t.ints;
}

template <typename T>
GraphTensor tensorOf(GraphShape shape, std::vector<T> values) {
    return GraphTensor(std::move(shape), std::move(values));
}

// The data movement operations, on either element type.
template <typename T>
GraphTensor moveData(const Node& node, const Planned& plan,
                     const std::vector<const GraphTensor*>& in) {
    // Input 0 always carries data here; index tensors were already used up by plan and are not
    // read again.
    const auto& x = valuesOf<T>(*in[0]);
    switch (node.op) {
        // These change the shape and not the order of the elements, so the values are copied as
        // they are under the planned shape.
        case Op::identity:
        case Op::reshape:
        case Op::squeeze:
        case Op::expandDims:
            return tensorOf<T>(plan.shape, x);
        case Op::transpose:
            return tensorOf<T>(plan.shape, GraphKernels::transpose<T>(x, in[0]->shape, plan.perm));
        case Op::pad:
        case Op::mirrorPad:
            // A scalar has no axis to pad, so its one value passes through.
            if (in[0]->shape.empty()) return tensorOf<T>(plan.shape, x);
            return tensorOf<T>(plan.shape, GraphKernels::pad<T>(x, in[0]->shape, plan.padding,
                                                                node.op == Op::mirrorPad));
        case Op::stridedSlice:
            return tensorOf<T>(plan.shape, GraphKernels::slice<T>(x, in[0]->shape, plan.slice));
        case Op::pack:
        case Op::concat: {
            std::vector<std::span<const T>> parts;
            std::vector<GraphShape> shapes;
            // The last input of a concat is the axis tensor and must not be joined as data; a pack
            // gets its axis from an attribute, so all its inputs are parts.
            const auto count = node.op == Op::pack ? in.size() : in.size() - 1;
            for (std::size_t k = 0; k < count; ++k) {
                parts.emplace_back(valuesOf<T>(*in[k]));
                auto shape = in[k]->shape;
                // Packing is done as joining along a new axis of size 1: two tensors of shape [3]
                // with axis 1 are seen as [3, 1] each and join to [3, 2].
                if (node.op == Op::pack) shape.insert(shape.begin() + plan.axis, 1);
                shapes.push_back(std::move(shape));
            }
            return tensorOf<T>(plan.shape, GraphKernels::concat<T>(parts, shapes, plan.axis));
        }
        default:
            break;
    }
    fail(Kind::unsupported, describe(node) + " cannot move " + dtypeName(node.dtype) + " data.");
}

// Computes one node from its finished plan and its input tensors. plan calls it for int32 values
// and run for the rest. Constants, placeholders and Shape do not reach it, since their tensors
// come from the plan or the caller.
GraphTensor compute(const Node& node, const Planned& plan,
                    const std::vector<const GraphTensor*>& in) {
    using namespace GraphKernels;
    switch (node.op) {
        case Op::conv2d:
        case Op::fusedConv2d: {
            std::vector<float> out(static_cast<std::size_t>(elementCount(plan.shape)));
            // A convolution without bias has only two inputs, so in[2] may be touched only when
            // node.bias is set.
            const std::span<const float> bias =
                node.bias ? std::span<const float>(in[2]->floats) : std::span<const float>();
            conv2d(in[0]->floats, in[1]->floats, bias, node.relu, plan.conv, out);
            return GraphTensor(plan.shape, std::move(out));
        }
        case Op::add:
        case Op::sub:
        case Op::mul:
        case Op::divNoNan: {
            const auto op = node.op == Op::add   ? Binary::add
                            : node.op == Op::sub ? Binary::sub
                            : node.op == Op::mul ? Binary::mul
                                                 : Binary::divNoNan;
            return GraphTensor(plan.shape, binary(op, in[0]->floats, in[0]->shape, in[1]->floats,
                                                  in[1]->shape, plan.shape));
        }
        case Op::neg:
        case Op::square:
        case Op::sqrt:
        case Op::log:
        case Op::sigmoid: {
            const auto op = node.op == Op::neg      ? Unary::neg
                            : node.op == Op::square ? Unary::square
                            : node.op == Op::sqrt   ? Unary::sqrt
                            : node.op == Op::log    ? Unary::log
                                                    : Unary::sigmoid;
            return GraphTensor(plan.shape, unary(op, in[0]->floats));
        }
        case Op::sum:
        case Op::max:
        case Op::min: {
            const auto op = node.op == Op::sum   ? Reduction::sum
                            : node.op == Op::max ? Reduction::max
                                                 : Reduction::min;
            return GraphTensor(plan.shape, reduce(op, in[0]->floats, in[0]->shape, plan.reduced));
        }
        // What remains only moves data. The type is that of the result, which equals the type of
        // the data inputs because checkInputTypes has compared them.
        default:
            return plan.dtype == GraphDType::float32 ? moveData<float>(node, plan, in)
                                                     : moveData<std::int32_t>(node, plan, in);
    }
}

// Compares each input's planned type with the one the node declares, or with int32 where the input
// holds indices. Without this a kernel would read the vector of the wrong type.
void checkInputTypes(const Node& node, const std::vector<const Planned*>& in) {
    for (std::size_t k = 0; k < in.size(); ++k) {
        // Lists the index positions: all but the first input of a strided slice, the second of the
        // operations with axes, shape or paddings, and the last of a concat.
        const bool isIndex =
            (node.op == Op::stridedSlice && k > 0) ||
            ((node.op == Op::reshape || node.op == Op::expandDims || node.op == Op::transpose ||
              node.op == Op::pad || node.op == Op::mirrorPad || node.op == Op::sum ||
              node.op == Op::max || node.op == Op::min) &&
             k == 1) ||
            (node.op == Op::concat && k + 1 == in.size());
        const auto expected = isIndex ? GraphDType::int32 : node.dtype;
        if (in[k]->dtype != expected)
            shapeFail(node, "input " + std::to_string(k) + " is " + dtypeName(in[k]->dtype) +
                                ", not " + dtypeName(expected) + ".");
    }
}

// Finds the caller's shape for a placeholder and checks it against the declared one. If a name is
// given twice, the first one counts, here as in run.
GraphShape placeholderShape(const Node& node, const std::vector<GraphModel::NamedShape>& inputs) {
    auto given = std::find_if(inputs.begin(), inputs.end(),
                              [&](const auto& s) { return s.name == node.name; });
    if (given == inputs.end())
        fail(Kind::input, "The graph needs the input " + named(node.name) + ".");
    // The ranks must match first, then each axis: a declared [-1, 224, 224, 3] takes [8, 224, 224,
    // 3] but not [224, 224, 3]. Without a declared shape, anything fits.
    bool fits = !node.hasDeclaredShape || given->shape.size() == node.declaredShape.size();
    for (std::size_t a = 0; fits && node.hasDeclaredShape && a < given->shape.size(); ++a)
        fits = node.declaredShape[a] < 0 || node.declaredShape[a] == given->shape[a];
    if (!fits)
        fail(Kind::shape, "The input " + named(node.name) + " has the shape " +
                              shapeText(given->shape) + "; the graph takes " +
                              shapeText(node.declaredShape) + ".");
    return given->shape;
}

// The target shape of a reshape, its one free axis (-1) worked out.
GraphShape reshaped(const Node& node, const GraphShape& x, const std::vector<std::int32_t>& dims) {
    std::int64_t known = 1;
    int free = -1;
    for (std::size_t a = 0; a < dims.size(); ++a) {
        // Only the first -1 is taken as free; a second one falls into the next branch and is
        // refused.
        if (dims[a] == -1 && free < 0)
            free = static_cast<int>(a);
        else if (dims[a] < 0)
            shapeFail(node, "a bad target shape.");
        else
            known *= dims[a];
        // Checked after each factor: the product so far is at most 2^31 and a factor below 2^31,
        // so it cannot overflow before it is caught.
        if (known > maxElements) shapeFail(node, "a target shape too large.");
    }
    GraphShape shape(dims.begin(), dims.end());
    const auto total = elementCount(x);
    if (free >= 0) {
        // For [2, 3, 4] and the target [-1, 6] the total is 24 and the free axis 4. A known
        // product of 0 is refused because it would make the division undefined.
        if (known == 0 || total % known != 0)
            shapeFail(node, shapeText(x) + " does not fit the target shape.");
        shape[static_cast<std::size_t>(free)] = total / known;
    } else if (known != total) {
        shapeFail(node, shapeText(x) + " does not fit " + shapeText(shape) + ".");
    }
    return shape;
}

// Fills the convolution geometry from an NHWC input and a filter laid out as height, width, input
// channels, output channels, and derives the result shape from it.
void planConv2d(const Node& node, const std::vector<const Planned*>& in, Planned& out) {
    const GraphShape& x = in[0]->shape;
    const auto& f = in[1]->shape;
    if (x.size() != 4 || f.size() != 4)
        shapeFail(node,
                  "input " + shapeText(x) + " or filter " + shapeText(f) + " is not of rank 4.");
    if (x[3] != f[2])
        shapeFail(node,
                  "input " + shapeText(x) + " and filter " + shapeText(f) + " differ in channels.");
    auto& c = out.conv;
    c.batch = x[0];
    c.height = x[1];
    c.width = x[2];
    c.channels = x[3];
    c.kernelHeight = f[0];
    c.kernelWidth = f[1];
    c.outChannels = f[3];
    c.strideY = node.strides[1];
    c.strideX = node.strides[2];
    if (node.samePadding) {
        // With SAME the output is the input divided by the stride, rounded up: height 224 with
        // stride 2 gives 112.
        c.outHeight = (c.height + c.strideY - 1) / c.strideY;
        c.outWidth = (c.width + c.strideX - 1) / c.strideX;
        // The total padding is what the last window lacks. For height 224, stride 2 and kernel 3
        // it is 111 * 2 + 3 - 224 = 1, and halving puts 0 on top, so an odd row goes to the
        // bottom. The max covers kernels smaller than the stride.
        c.padTop =
            std::max<std::int64_t>((c.outHeight - 1) * c.strideY + c.kernelHeight - c.height, 0) /
            2;
        c.padLeft =
            std::max<std::int64_t>((c.outWidth - 1) * c.strideX + c.kernelWidth - c.width, 0) / 2;
    } else {
        // Needed before the subtraction, which would otherwise go negative and still round to an
        // output size. When it fits, height 7 with kernel 3 and stride 2 gives (7 - 3) / 2 + 1 =
        // 3.
        if (c.height < c.kernelHeight || c.width < c.kernelWidth)
            shapeFail(node,
                      "input " + shapeText(x) + " is smaller than filter " + shapeText(f) + ".");
        c.outHeight = (c.height - c.kernelHeight) / c.strideY + 1;
        c.outWidth = (c.width - c.kernelWidth) / c.strideX + 1;
    }
    if (node.bias && in[2]->shape != GraphShape{c.outChannels})
        shapeFail(node, "bias " + shapeText(in[2]->shape) + " for " +
                            std::to_string(c.outChannels) + " channels.");
    out.shape = {c.batch, c.outHeight, c.outWidth, c.outChannels};
}

// The paddings are a [rank, 2] tensor read row by row, so axis a has its two amounts at 2a and 2a
// + 1. Axis 1 of size 5 with amounts 1 and 2 becomes 8.
void planPadding(const Node& node, const std::vector<const Planned*>& in, Planned& out) {
    const GraphShape& x = in[0]->shape;
    const auto rank = static_cast<std::int64_t>(x.size());
    const auto& pads = knownInts(node, *in[1], "paddings");
    // Checking the shape is what keeps the two reads per axis within the list.
    if (in[1]->shape != GraphShape{rank, 2})
        shapeFail(node, "paddings of shape " + shapeText(in[1]->shape) + ".");
    out.shape = x;
    for (std::int64_t a = 0; a < rank; ++a) {
        const auto before = pads[static_cast<std::size_t>(2 * a)];
        const auto after = pads[static_cast<std::size_t>(2 * a + 1)];
        const auto dim = x[static_cast<std::size_t>(a)];
        if (before < 0 || after < 0) shapeFail(node, "a negative padding.");
        // A reflection repeats no edge value, so it reaches at most dim - 1 out.
        if (node.op == Op::mirrorPad &&
            (before >= std::max<std::int64_t>(dim, 1) || after >= std::max<std::int64_t>(dim, 1)))
            shapeFail(node, "a reflection wider than " + shapeText(x) + " allows.");
        out.padding.emplace_back(before, after);
        out.shape[static_cast<std::size_t>(a)] += before + after;
    }
}

// Joins along one axis, and the others must agree with the first input. Two inputs [1, 8, 8, 16]
// and [1, 8, 8, 32] on axis -1 give [1, 8, 8, 48].
void planConcat(const Node& node, const std::vector<const Planned*>& in, Planned& out) {
    const GraphShape& x = in[0]->shape;
    const auto rank = static_cast<std::int64_t>(x.size());
    const auto& axisValue = knownInts(node, *in.back(), "axis");
    if (axisValue.size() != 1) shapeFail(node, "an axis that is not one number.");
    out.axis = normalisedAxis(node, axisValue[0], rank);
    out.shape = x;
    // Set to 0 because the loop adds every part, the first included.
    out.shape[static_cast<std::size_t>(out.axis)] = 0;
    for (std::size_t k = 0; k + 1 < in.size(); ++k) {
        const auto& s = in[k]->shape;
        bool fits = s.size() == x.size();
        for (std::size_t a = 0; fits && a < s.size(); ++a)
            fits = static_cast<std::int64_t>(a) == out.axis || s[a] == x[a];
        if (!fits) shapeFail(node, shapeText(s) + " does not join " + shapeText(x) + ".");
        out.shape[static_cast<std::size_t>(out.axis)] += s[static_cast<std::size_t>(out.axis)];
    }
}

// Walks the needed nodes in stored order and settles each from the plans of its inputs, which come
// earlier in the list. Entries of nodes that are not needed stay default and must not be read.
// Float tensors are not computed here, so planning costs little even for a large graph.
std::vector<Planned> plan(const Graph& graph, const std::vector<GraphModel::NamedShape>& inputs,
                          const std::vector<bool>& needed) {
    // Sized once and never grown, so the pointers to earlier entries collected below stay valid.
    std::vector<Planned> planned(graph.nodes.size());
    for (std::size_t i = 0; i < graph.nodes.size(); ++i) {
        if (!needed[i]) continue;
        const Node& node = graph.nodes[i];
        Planned& out = planned[i];
        std::vector<const Planned*> in;
        for (auto j : node.inputs)
            in.push_back(&planned[j]);
        out.dtype = node.dtype;
        // Every operation but Shape passes its input's type on; T says which it expects.
        if (node.op != Op::shape) checkInputTypes(node, in);
        const GraphShape* x = in.empty() ? nullptr : &in[0]->shape;
        const auto rank = x ? static_cast<std::int64_t>(x->size()) : 0;
        switch (node.op) {
            case Op::constant:
                out.shape = node.value->shape;
                out.value = node.value;
                break;
            case Op::placeholder:
                out.shape = placeholderShape(node, inputs);
                break;
            case Op::identity:
                out.shape = *x;
                // Passing the value on keeps a constant known through an identity, so it can still
                // serve as an axis or a shape.
                out.value = in[0]->value;
                break;
            case Op::shape: {
                // The sizes of a planned input are known, so Shape yields a constant even if its
                // input is computed later. This allows a chain for an input of [1, 224, 224, 3]:
                // Shape, a slice to 1, a Pack with -1 to [1, -1], and a Reshape to [1, 150528].
                out.dtype = GraphDType::int32;
                out.shape = {rank};
                std::vector<std::int32_t> dims(x->begin(), x->end());
                out.value = std::make_shared<GraphTensor>(out.shape, std::move(dims));
                break;
            }
            case Op::stridedSlice:
                planStridedSlice(node, *in[0], knownInts(node, *in[1], "begin"),
                                 knownInts(node, *in[2], "end"), knownInts(node, *in[3], "strides"),
                                 out);
                break;
            case Op::pack: {
                for (auto* p : in)
                    if (p->shape != *x) shapeFail(node, "inputs of different shapes.");
                // Checked against rank + 1 because the result has one more axis: for inputs of
                // rank 2, axis -1 means 2, after the last.
                out.axis = normalisedAxis(node, node.axis, rank + 1);
                out.shape = *x;
                out.shape.insert(out.shape.begin() + out.axis,
                                 static_cast<std::int64_t>(in.size()));
                break;
            }
            case Op::reshape:
                out.shape = reshaped(node, *x, knownInts(node, *in[1], "shape"));
                break;
            case Op::squeeze: {
                // Marking the axes first keeps the numbers tied to the input, whatever order they
                // are listed in, and a repeated axis does no harm.
                std::vector<bool> drop(static_cast<std::size_t>(rank), false);
                for (auto d : node.squeezeDims) {
                    const auto a = static_cast<std::size_t>(normalisedAxis(node, d, rank));
                    if ((*x)[a] != 1)
                        shapeFail(node, "axis " + std::to_string(d) + " of " + shapeText(*x) +
                                            " is not 1.");
                    drop[a] = true;
                }
                for (std::size_t a = 0; a < x->size(); ++a)
                    if (!(node.squeezeDims.empty() ? (*x)[a] == 1 : drop[a]))
                        out.shape.push_back((*x)[a]);
                break;
            }
            case Op::expandDims: {
                const auto& dim = knownInts(node, *in[1], "axis");
                if (dim.size() != 1) shapeFail(node, "an axis that is not one number.");
                // The new axis may also stand after the last one, so the range is one wider than
                // the input's rank.
                const auto a = normalisedAxis(node, dim[0], rank + 1);
                out.shape = *x;
                out.shape.insert(out.shape.begin() + a, 1);
                break;
            }
            case Op::transpose: {
                const auto& perm = knownInts(node, *in[1], "permutation");
                // Equal length, range and no repeats together prove that each axis occurs once.
                std::vector<bool> seen(static_cast<std::size_t>(rank), false);
                if (static_cast<std::int64_t>(perm.size()) != rank)
                    shapeFail(node, "a permutation of another rank.");
                for (auto p : perm) {
                    if (p < 0 || p >= rank || seen[static_cast<std::size_t>(p)])
                        shapeFail(node, "a list that is no permutation.");
                    seen[static_cast<std::size_t>(p)] = true;
                    // Result axis k is input axis perm[k]: [1, 4, 5, 3] with [0, 3, 1, 2] becomes
                    // [1, 3, 4, 5].
                    out.perm.push_back(p);
                    out.shape.push_back((*x)[static_cast<std::size_t>(p)]);
                }
                break;
            }
            case Op::pad:
            case Op::mirrorPad:
                planPadding(node, in, out);
                break;
            case Op::concat:
                planConcat(node, in, out);
                break;
            case Op::conv2d:
            case Op::fusedConv2d:
                planConv2d(node, in, out);
                break;
            case Op::add:
            case Op::sub:
            case Op::mul:
            case Op::divNoNan:
                out.shape = broadcast(node, *x, in[1]->shape);
                break;
            case Op::neg:
            case Op::square:
            case Op::sqrt:
            case Op::log:
            case Op::sigmoid:
                out.shape = *x;
                break;
            case Op::sum:
            case Op::max:
            case Op::min: {
                const auto& axes = knownInts(node, *in[1], "axes");
                // Flags instead of a list make repeated and negative axes fall together. For [2,
                // 5, 5, 8] with axes 1 and 2 the result is [2, 8], or [2, 1, 1, 8] with keepDims.
                // An empty list reduces nothing.
                out.reduced.assign(static_cast<std::size_t>(rank), false);
                for (auto a : axes)
                    out.reduced[static_cast<std::size_t>(normalisedAxis(node, a, rank))] = true;
                for (std::size_t a = 0; a < x->size(); ++a) {
                    if (!out.reduced[a])
                        out.shape.push_back((*x)[a]);
                    else if (node.keepDims)
                        out.shape.push_back(1);
                }
                break;
            }
        }
        // Has to precede the int32 computation below, which allocates a tensor of this shape.
        checkSize(node, out.shape);
        // int32 values are small: work them out now, so later shapes can use them.
        if (out.dtype == GraphDType::int32 && !out.value) {
            std::vector<const GraphTensor*> values;
            for (auto* p : in) {
                // An int32 result needs all inputs known now. One that depends on float data,
                // which exists only during run, is refused.
                if (!p->value)
                    fail(Kind::unsupported,
                         describe(node) + " computes int32 values from the input.");
                values.push_back(p->value.get());
            }
            out.value = std::make_shared<GraphTensor>(compute(node, out, values));
        }
    }
    return planned;
}

// Marks the nodes the outputs depend on, going back over data inputs with a stack of its own
// instead of recursion. Control inputs are not followed: they shape the order at load but do not
// bring a node into a run.
std::vector<bool> neededFor(const Graph& graph, const std::vector<std::string>& outputs,
                            std::vector<std::size_t>& outputNodes) {
    std::vector<bool> needed(graph.nodes.size(), false);
    std::vector<std::size_t> stack;
    for (const auto& name : outputs) {
        auto it = graph.byName.find(name);
        if (it == graph.byName.end())
            fail(Kind::input, "The graph has no node " + named(name) + ".");
        // Kept in the order asked for, repeats included, so results line up with the requested
        // names.
        outputNodes.push_back(it->second);
        stack.push_back(it->second);
    }
    while (!stack.empty()) {
        const auto i = stack.back();
        stack.pop_back();
        if (needed[i]) continue;
        needed[i] = true;
        for (auto j : graph.nodes[i].inputs)
            stack.push_back(j);
    }
    return needed;
}

}  // namespace

// Answers from the plan alone without computing float tensors. load also uses it to check a graph.
std::vector<GraphShape> GraphModel::outputShapes(const std::vector<NamedShape>& inputs,
                                                 const std::vector<std::string>& outputs) const {
    std::vector<std::size_t> outputNodes;
    const auto needed = neededFor(*graph_, outputs, outputNodes);
    const auto planned = plan(*graph_, inputs, needed);
    std::vector<GraphShape> out;
    for (auto i : outputNodes)
        out.push_back(planned[i].shape);
    return out;
}

// Checks the given tensors, plans for their shapes and then computes the needed nodes in stored
// order. The graph itself is not changed, as all working state is local to the call.
std::vector<GraphTensor> GraphModel::run(const std::vector<NamedTensor>& inputs,
                                         const std::vector<std::string>& outputs,
                                         std::stop_token stop) const {
    std::vector<NamedShape> shapes;
    for (const auto& input : inputs) {
        auto it = graph_->byName.find(input.name);
        // A name that exists but is not a placeholder is refused as well, so an inner node cannot
        // be fed from outside. A placeholder that is given but not needed is accepted and unused.
        if (it == graph_->byName.end() || graph_->nodes[it->second].op != Op::placeholder)
            fail(Kind::input, "The graph has no input " + named(input.name) + ".");
        if (input.tensor.dtype != GraphDType::float32 || !input.tensor.isWhole())
            fail(Kind::input, "The input " + named(input.name) + " is not a whole float32 tensor.");
        checkSize(graph_->nodes[it->second], input.tensor.shape);
        shapes.push_back({input.name, input.tensor.shape});
    }
    std::vector<std::size_t> outputNodes;
    const auto needed = neededFor(*graph_, outputs, outputNodes);
    const auto planned = plan(*graph_, shapes, needed);

    const auto n = graph_->nodes.size();
    // The highest index that reads each tensor. Readers always come after what they read, so the
    // tensor can be dropped once that node is done.
    std::vector<std::size_t> lastUse(n, 0);
    // Requested outputs may also feed later nodes; the flag keeps them from being released before
    // they are returned.
    std::vector<bool> kept(n, false);
    for (auto i : outputNodes)
        kept[i] = true;
    for (std::size_t i = 0; i < n; ++i)
        if (needed[i])
            for (auto j : graph_->nodes[i].inputs)
                lastUse[j] = std::max(lastUse[j], i);

    std::vector<std::shared_ptr<const GraphTensor>> values(n);
    for (std::size_t i = 0; i < n; ++i) {
        if (!needed[i]) continue;
        const Node& node = graph_->nodes[i];
        // Constants and int32 values were settled by the plan and are shared, not computed again.
        if (planned[i].value) {
            values[i] = planned[i].value;
        } else if (node.op == Op::placeholder) {
            auto given = std::find_if(inputs.begin(), inputs.end(),
                                      [&](const auto& t) { return t.name == node.name; });
            // The placeholder is known to be among the inputs, as plan fails when one that is
            // needed is missing.
            values[i] = std::make_shared<GraphTensor>(given->tensor);
        } else {
            // Asked before each computed node, so a stop takes effect between nodes and a kernel
            // that has begun runs to its end.
            if (stop.stop_requested()) throw Cancelled();
            std::vector<const GraphTensor*> in;
            for (auto j : node.inputs)
                in.push_back(values[j].get());
            // An identity shares its input's tensor. Releasing the input later drops one reference
            // only, and the data lives on under the identity.
            values[i] = node.op == Op::identity
                            ? values[node.inputs[0]]
                            : std::make_shared<GraphTensor>(compute(node, planned[i], in));
        }
        // For a node that reads the same tensor twice the second reset finds an empty pointer and
        // does nothing.
        for (auto j : node.inputs)
            if (lastUse[j] == i && !kept[j]) values[j].reset();
    }
    std::vector<GraphTensor> out;
    for (auto i : outputNodes)
        out.push_back(*values[i]);
    return out;
}

// Reads the model file and the weights beside it, then resolves, sorts and checks the graph. Nodes
// are numbered in file order until the sort and in execution order after it. Any failure throws,
// so a model that is returned has been built completely.
GraphModel GraphModel::load(const std::filesystem::path& modelFile) {
    const auto text = readWholeFile(modelFile, "model file");
    JSONValue json;
    try {
        json = JSONValue::parse(text);
    } catch (const DecodingError&) {
        fail(Kind::malformed,
             "The model file " + named(modelFile.filename().string()) + " is not JSON.");
    }
    // A missing format is accepted; only one that is present and different is refused.
    if (const auto* format = json.find("format");
        format && (!format->asString() || *format->asString() != "graph-model"))
        fail(Kind::unsupported, "The model file is not a graph model.");
    const auto& topology = member(json, "modelTopology", "The model file");
    const auto& nodeList = member(topology, "node", "The model's topology");
    if (!nodeList.asArray()) fail(Kind::malformed, "The model's nodes are not a list.");
    // A model without a manifest gets an empty map, which is enough for a graph without constants.
    const auto* manifest = json.find("weightsManifest");
    auto weights = manifest ? readWeights(*manifest, modelFile.parent_path())
                            : decltype(readWeights(JSONValue(), {})){};

    std::vector<Parsed> parsed;
    // Maps names to positions in the file, and refuses duplicates because a reference could then
    // mean either node.
    std::map<std::string, std::size_t, std::less<>> index;
    for (const auto& n : *nodeList.asArray()) {
        parsed.push_back(parseNode(n));
        if (!index.emplace(parsed.back().node.name, parsed.size() - 1).second)
            fail(Kind::malformed,
                 "The model has two nodes named " + named(parsed.back().node.name) + ".");
    }
    for (auto& p : parsed) {
        auto& node = p.node;
        if (node.op == Op::constant) {
            // The weights belong to the Const node of the same name. Only the type is compared,
            // since the shape is taken from the weight.
            auto it = weights.find(node.name);
            if (it == weights.end())
                fail(Kind::malformed, describe(node) + " has no values in the weights manifest.");
            if (it->second->dtype != node.dtype)
                fail(Kind::malformed, describe(node) + " is " + dtypeName(node.dtype) +
                                          " but its weights are " + dtypeName(it->second->dtype) +
                                          ".");
            node.value = it->second;
        }
        auto resolve = [&](const std::string& ref) {
            auto it = index.find(ref);
            if (it == index.end())
                fail(Kind::malformed,
                     describe(node) + " reads " + named(ref) + ", which the graph does not have.");
            return it->second;
        };
        for (const auto& ref : p.inputNames)
            node.inputs.push_back(resolve(ref));
        for (const auto& ref : p.controlNames)
            node.after.push_back(resolve(ref));
    }

    // Kahn's order: every node after all it reads, ties in file order.
    const auto n = parsed.size();
    // Counts unread inputs, control inputs included. A node that reads the same input twice waits
    // for 2 and is also listed twice among the readers, so the count still comes down to 0.
    std::vector<std::size_t> waiting(n, 0);
    std::vector<std::vector<std::size_t>> readers(n);
    for (std::size_t i = 0; i < n; ++i) {
        for (auto from : parsed[i].node.inputs)
            readers[from].push_back(i);
        for (auto from : parsed[i].node.after)
            readers[from].push_back(i);
        waiting[i] = parsed[i].node.inputs.size() + parsed[i].node.after.size();
    }
    // A sorted set hands out the lowest file position first, which makes the order the same on
    // every load.
    std::set<std::size_t> ready;
    for (std::size_t i = 0; i < n; ++i)
        if (waiting[i] == 0) ready.insert(i);
    std::vector<std::size_t> order;
    while (!ready.empty()) {
        const auto i = *ready.begin();
        ready.erase(ready.begin());
        order.push_back(i);
        for (auto r : readers[i])
            if (--waiting[r] == 0) ready.insert(r);
    }
    // Nodes on a cycle never reach a count of 0, so an order that is too short shows one.
    if (order.size() != n) {
        for (std::size_t i = 0; i < n; ++i)
            if (waiting[i] > 0)
                fail(Kind::malformed,
                     "The graph has a cycle through " + named(parsed[i].node.name) + ".");
    }
    // The inverse of order: for order 2, 0, 1 the positions are 1, 2, 0, so file node 2 comes
    // first.
    std::vector<std::size_t> position(n);
    for (std::size_t k = 0; k < n; ++k)
        position[order[k]] = k;
    auto graph = std::make_shared<Graph>();
    for (auto i : order) {
        Node node = std::move(parsed[i].node);
        // Every reference has to be renumbered before the node is stored, or plan would read the
        // wrong entries.
        for (auto& in : node.inputs)
            in = position[in];
        for (auto& in : node.after)
            in = position[in];
        // Comes before the push, as the current size is the index the node will get and its name
        // is moved away with it.
        graph->byName.emplace(node.name, graph->nodes.size());
        graph->nodes.push_back(std::move(node));
    }
    GraphModel model(std::move(graph));
    // Shapes are checked once at load, with every "any size" dimension taken as 1.
    for (const auto& node : model.graph_->nodes)
        if (node.op == Op::placeholder && !node.hasDeclaredShape) return model;
    // Reached only if every placeholder declares a shape. An undeclared one would show up in
    // inputs() as an empty shape and be probed as a scalar.
    std::vector<NamedShape> probe = model.inputs();
    for (auto& p : probe)
        for (auto& d : p.shape)
            if (d < 0) d = 1;
    std::vector<std::string> all;
    for (const auto& node : model.graph_->nodes)
        all.push_back(node.name);
    // Called for its checks alone; all nodes are requested so that parts no output uses are
    // planned too, and an error leaves load as an exception.
    model.outputShapes(probe, all);
    return model;
}

// Lists the placeholders in execution order. Sizes declared as -1 are returned as they are, and a
// placeholder without a declared shape has an empty one.
std::vector<GraphModel::NamedShape> GraphModel::inputs() const {
    std::vector<NamedShape> out;
    for (const auto& node : graph_->nodes)
        if (node.op == Op::placeholder) out.push_back({node.name, node.declaredShape});
    return out;
}

}  // namespace cadrillo
