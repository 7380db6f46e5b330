/*
 * Sizes a tensor from its shape, tests its stored values against that size, and puts types and
 * shapes into words.
 */
#include "platform/ml/GraphTensor.h"

namespace cadrillo {

std::int64_t elementCount(const GraphShape& shape) {
    // An empty shape, a scalar, therefore counts as one element.
    std::int64_t n = 1;
    for (auto d : shape)
        n *= d;
    return n;
}

std::int64_t GraphTensor::elementCount() const {
    // Qualified because the member's own name hides the free function here.
    return cadrillo::elementCount(shape);
}

bool GraphTensor::isWhole() const {
    const auto n = static_cast<std::size_t>(elementCount());
    // The other type's vector must be empty too: float32 [2, 3] needs six floats and no ints.
    return dtype == GraphDType::float32 ? floats.size() == n && ints.empty()
                                        : ints.size() == n && floats.empty();
}

std::string dtypeName(GraphDType dtype) {
    return dtype == GraphDType::float32 ? "float32" : "int32";
}

std::string shapeText(const GraphShape& shape) {
    std::string out = "[";
    for (std::size_t i = 0; i < shape.size(); ++i)
        out += (i ? ", " : "") + std::to_string(shape[i]);
    return out + "]";
}

}  // namespace cadrillo
