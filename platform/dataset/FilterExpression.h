#pragma once
// FilterExpression: the text of a dataset's Filter property, parsed once and tested
// against each record. It knows field names (plain or in [brackets]), text literals in
// single quotes (a doubled quote inside), numbers, the comparisons = <> < > <= >=,
// "is null" and "is not null", and, or, not and brackets. A comparison with a null side
// is false. Numbers compare as numbers; texts compare equal only byte for byte and
// order under the Chinese (PRC) locale, as the in-memory sort orders them.
// A text that is no such expression raises EDatabaseError.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dataset/Variant.h"

namespace platform {

class FilterExpression {
 public:
  // A field's value in the record being tested; raises for an unknown name.
  using FieldValue = std::function<Variant(const std::string& fieldName)>;

  explicit FilterExpression(std::string_view text);
  ~FilterExpression();
  FilterExpression(FilterExpression&&) noexcept;
  FilterExpression& operator=(FilterExpression&&) noexcept;

  bool Accepts(const FieldValue& value) const;
  // The names of the fields the expression reads, each once, as written.
  std::vector<std::string> FieldNames() const;

  struct Node;

 private:
  std::unique_ptr<Node> root_;
};

// The text order of the in-memory datasets (locale 2052; -1, 0, 1).
int CompareDataSetTexts(std::string_view a, std::string_view b);
// A text's key in that order: keys compared byte by byte order as the texts do.
std::string DataSetTextSortKey(std::string_view text);
// The same key appended to `keys`; no byte of it is zero.
void AppendDataSetTextSortKey(std::string_view text, std::string& keys);

}  // namespace platform
