#pragma once

// Our own executor for the TensorFlow.js graph model of note transcription, so the app
// ships no machine-learning runtime. Only the operations that model uses are implemented.

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/model/JSONValue.h"
#include "platform/ml/GraphTensor.h"

namespace cadrillo {

// A model that cannot be loaded or run: what is wrong, in words that name the file, node,
// operation, attribute or type concerned.
class GraphModelError : public std::runtime_error {
  public:
    enum class Kind {
        missingFile,  // model.json or a weights file is not there
        unsupported,  // an operation, attribute value or type the executor does not know
        malformed,    // model.json does not describe a graph the executor can follow
        weights,      // the weights files do not hold what the manifest says
        shape,        // shapes that do not fit an operation, found before anything runs
        input,        // a run asked for inputs or outputs the graph does not have
    };

    GraphModelError(Kind kind, const std::string& what) : std::runtime_error(what), kind_(kind) {}
    Kind kind() const { return kind_; }

  private:
    Kind kind_;
};

// A TensorFlow.js graph model ("graph-model" model.json with its weights manifest) run by
// our own executor. It knows Conv2D and _FusedConv2D (NHWC, SAME or VALID, BiasAdd and
// BiasAdd + Relu), MirrorPad (REFLECT), Pad, StridedSlice, Transpose, Reshape, Squeeze,
// ExpandDims, Pack, ConcatV2, Shape, Add, AddV2, Sub, Mul, Neg, Square, Sqrt, Log, Sigmoid,
// DivNoNan, Sum, Max, Min, Const, Identity and Placeholder, on float32 and int32 tensors.
// Loading refuses anything else by name; every run checks all shapes before it computes.
// Immutable once loaded; runs may share it.
class GraphModel {
  public:
    struct NamedTensor {
        std::string name;
        GraphTensor tensor;
    };
    struct NamedShape {
        std::string name;
        GraphShape shape;  // -1 for a dimension of any size
    };

    // Reads model.json and the weights files its manifest names, from the same folder.
    // Throws GraphModelError.
    static GraphModel load(const std::filesystem::path& modelFile);

    // The placeholders: their names and declared shapes.
    std::vector<NamedShape> inputs() const;

    // The shapes the named nodes' outputs have for inputs of these shapes; throws
    // GraphModelError (shape, input) exactly when run would before computing anything.
    std::vector<GraphShape> outputShapes(const std::vector<NamedShape>& inputs,
                                         const std::vector<std::string>& outputs) const;

    // The named nodes' outputs, in the order asked. Every placeholder the outputs depend
    // on must be given, as a float32 tensor. Checks the stop token between operations
    // (Cancelled).
    std::vector<GraphTensor> run(const std::vector<NamedTensor>& inputs,
                                 const std::vector<std::string>& outputs,
                                 std::stop_token stop = {}) const;

    struct Graph;

  private:
    explicit GraphModel(std::shared_ptr<const Graph> graph) : graph_(std::move(graph)) {}
    std::shared_ptr<const Graph> graph_;
};

}  // namespace cadrillo
