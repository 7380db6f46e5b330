#pragma once

// The tensors the graph-model executor passes in and out: dense float32 or int32 values
// with their shape, and their text forms for error messages.

#include <cstdint>
#include <string>
#include <vector>

namespace cadrillo {

// The element types a graph model's tensors may have.
enum class GraphDType { float32, int32 };

using GraphShape = std::vector<std::int64_t>;

// A dense tensor in row-major order: its type, its shape and the values of that type.
struct GraphTensor {
    GraphDType dtype = GraphDType::float32;
    GraphShape shape;
    std::vector<float> floats;       // float32 values
    std::vector<std::int32_t> ints;  // int32 values

    GraphTensor() = default;
    GraphTensor(GraphShape shape, std::vector<float> values)
        : dtype(GraphDType::float32), shape(std::move(shape)), floats(std::move(values)) {}
    GraphTensor(GraphShape shape, std::vector<std::int32_t> values)
        : dtype(GraphDType::int32), shape(std::move(shape)), ints(std::move(values)) {}

    std::int64_t elementCount() const;
    // Holds as many values of its type as its shape says.
    bool isWhole() const;

    friend bool operator==(const GraphTensor&, const GraphTensor&) = default;
};

// Elements of a shape; the shape's dimensions are not negative.
std::int64_t elementCount(const GraphShape& shape);

// "float32" or "int32".
std::string dtypeName(GraphDType dtype);

// "[1, 172, 88]".
std::string shapeText(const GraphShape& shape);

}  // namespace cadrillo
