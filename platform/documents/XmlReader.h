#pragma once
// A small event reader over XML documents of outside files (workbooks, documents):
// it calls back for each element's start with its attributes, for its end and for
// the text between, all names given without their namespace prefix ("r:id" is "id").
// Texts are UTF-8 as the document holds them.

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

using XmlAttributes = std::vector<std::pair<std::string, std::string>>;

// The value of attribute `name`, or empty when the element has none.
std::string_view XmlAttribute(const XmlAttributes& attributes, std::string_view name);

struct XmlHandlers {
  std::function<void(std::string_view name, const XmlAttributes& attributes)> start;
  std::function<void(std::string_view name)> end;
  std::function<void(std::string_view text)> text;
};

// Reads `xml` through the handlers; false, with the parser's message in `error`, when
// the document is not well-formed.
bool ParseXml(std::string_view xml, const XmlHandlers& handlers, std::string* error = nullptr);

}  // namespace platform
