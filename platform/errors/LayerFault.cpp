/*
 * Classifies a caught error by its dynamic type, either into a LayerFault or into a plain yes or
 * no.
 */
#include "platform/errors/LayerFault.h"

#include "platform/paradox/EDBEngineError.h"

namespace platform {
namespace {

FaultKind ParadoxFaultKind(int code) {
  switch (code) {
    case kDbiKeyViolation: return FaultKind::Duplicate;
    case kDbiFileDamaged: return FaultKind::Damaged;
    case kDbiNoSuchTable: return FaultKind::MissingTable;
    case kDbiTableExists: return FaultKind::Exists;
    case kDbiWriteFailed: return FaultKind::WriteFailed;
    default: return FaultKind::Unknown;
  }
}

}  // namespace

LayerFault FaultOf(const std::exception& error) {
  // A cast sideways to the second base of the error. It comes first so that the file, table and
  // field an error carries are kept.
  if (const auto* carrier = dynamic_cast<const CarriesFault*>(&error)) return carrier->Fault();
  LayerFault fault;
  fault.detail = error.what();
  // Only the kind is added here: the names stay empty, and a code without a case stays Unknown.
  if (const auto* paradox = dynamic_cast<const EDBEngineError*>(&error)) fault.kind = ParadoxFaultKind(paradox->ErrorCode());
  return fault;
}

bool IsLayerError(const std::exception& error) {
  return dynamic_cast<const EDatabaseError*>(&error) || dynamic_cast<const EConvertError*>(&error) ||
         dynamic_cast<const CarriesFault*>(&error);
}

}  // namespace platform
