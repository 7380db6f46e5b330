#include <gtest/gtest.h>

#include "core/cloud/CloudEndpoints.h"

namespace cadrillo {
namespace {

TEST(CloudEndpoints, Placeholder) {
    CloudEndpoints e{"https://cloud.example.com/"};
    EXPECT_EQ(e.url("api/me"), "https://cloud.example.com/api/me");
}

}  // namespace
}  // namespace cadrillo
