/*
 * Bridges expat's C callbacks to the caller's XmlHandlers. ParseXml passes the handlers' address
 * as user data; OnStart, OnEnd and OnText cast it back during XML_Parse and skip a handler that is
 * empty. Events go out as the text is read, so a caller that gets false may already have seen part
 * of the document.
 */
#include "platform/documents/XmlReader.h"

#include <expat.h>

#include <algorithm>
#include <memory>

namespace platform {
namespace {

// The result points into the given name and copies nothing: "x:row" gives "row", a name without a
// colon comes back whole.
std::string_view LocalName(const XML_Char* name) {
  std::string_view full(name);
  const size_t colon = full.rfind(':');
  return colon == std::string_view::npos ? full : full.substr(colon + 1);
}

void XMLCALL OnStart(void* user, const XML_Char* name, const XML_Char** attributes) {
  const auto& handlers = *static_cast<const XmlHandlers*>(user);
  if (!handlers.start) return;
  XmlAttributes list;
  // Expat lists names and values alternately and ends the array with a null pointer.
  for (int i = 0; attributes[i] && attributes[i + 1]; i += 2)
    list.emplace_back(std::string(LocalName(attributes[i])), attributes[i + 1]);
  handlers.start(LocalName(name), list);
}

void XMLCALL OnEnd(void* user, const XML_Char* name) {
  const auto& handlers = *static_cast<const XmlHandlers*>(user);
  if (handlers.end) handlers.end(LocalName(name));
}

// Expat may deliver one run of text in several calls, so a handler has to append; `text` has no
// terminating zero.
void XMLCALL OnText(void* user, const XML_Char* text, int length) {
  const auto& handlers = *static_cast<const XmlHandlers*>(user);
  if (handlers.text) handlers.text(std::string_view(text, static_cast<size_t>(length)));
}

}  // namespace

// The first match wins, which matters where two names differ only by prefix. An attribute with an
// empty value looks like a missing one, and the view lives no longer than `attributes`.
std::string_view XmlAttribute(const XmlAttributes& attributes, std::string_view name) {
  for (const auto& [key, value] : attributes)
    if (key == name) return value;
  return {};
}

bool ParseXml(std::string_view xml, const XmlHandlers& handlers, std::string* error) {
  // The encoding given here overrides the one the document declares.
  std::unique_ptr<XML_ParserStruct, decltype(&XML_ParserFree)> parser(XML_ParserCreate("UTF-8"), XML_ParserFree);
  if (!parser) {
    if (error) *error = "out of memory";
    return false;
  }
  XML_SetUserData(parser.get(), const_cast<XmlHandlers*>(&handlers));
  XML_SetElementHandler(parser.get(), OnStart, OnEnd);
  XML_SetCharacterDataHandler(parser.get(), OnText);
  // Fed in pieces: the parser takes an int length.
  constexpr size_t kPiece = 1 << 20;
  // Runs at least once, so that an empty document reaches the parser and is refused. With 2.5 MiB
  // the pieces are 1, 1 and 0.5 MiB, and only the third is marked last.
  do {
    const size_t length = std::min(xml.size(), kPiece);
    const bool last = length == xml.size();
    if (XML_Parse(parser.get(), xml.data(), static_cast<int>(length), last) == XML_STATUS_ERROR) {
      if (error) *error = XML_ErrorString(XML_GetErrorCode(parser.get()));
      return false;
    }
    xml.remove_prefix(length);
  } while (!xml.empty());
  return true;
}

}  // namespace platform
