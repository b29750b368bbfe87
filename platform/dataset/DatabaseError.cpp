/*
 * Throws EDatabaseError; the formatting call fills its text first and then goes through
 * DatabaseError, so the component's name is put in front in one place.
 */
#include "platform/dataset/DatabaseError.h"

#include <string>

#include "platform/dataset/TComponent.h"
#include "platform/errors/EDatabaseError.h"
#include "platform/text/MessageFormat.h"

namespace platform {

void DatabaseError(std::string_view message, const TComponent* component) {
  // An unnamed component counts as none, which avoids a message starting with a bare colon.
  if (component && !component->Name().empty())
    throw EDatabaseError(component->Name() + ": " + std::string(message));
  throw EDatabaseError(std::string(message));
}

void DatabaseErrorFmt(std::string_view format, std::initializer_list<std::string_view> arguments,
                      const TComponent* component) {
  DatabaseError(FormatMessage(format, arguments), component);
}

}  // namespace platform
