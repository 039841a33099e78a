/*
 * Walks every row of the format table and checks that its extension is unique and lower-case, and
 * that it has either a family or a refusal message, not both.
 */
#include "document_formats.h"

#include <gtest/gtest.h>

#include <set>

#include "vq/text/unicode.h"

namespace vq::pipeline {
namespace {

TEST(DocumentFormats, EachExtensionHasOneRowThatEitherReadsOrRefuses) {
  std::set<std::string_view> seen;
  for (const DocumentFormat& format : document_formats()) {
    EXPECT_TRUE(seen.insert(format.extension).second) << format.extension << ": a second row would never be read";
    EXPECT_EQ(text::to_lower(format.extension), format.extension) << "rows are looked up lower-cased";
    EXPECT_NE(format.family.has_value(), !format.refusal.empty())
        << format.extension << ": a row is read by a family or refused with a message";
    // Addresses are compared, so the lookup must return the table's own row.
    EXPECT_EQ(find_format(format.extension), &format) << format.extension;
  }
}

}  // namespace
}  // namespace vq::pipeline
