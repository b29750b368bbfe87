// The filters of a remote cursor: the server keeps and runs them. Adding one sends its
// expression image (or only its options for a record callback, which the server calls
// back for each record) and takes the server's handle; dropping, activating and
// deactivating name that handle (0 for all of them).

#include "engine/base/EngineErrors.h"
#include "engine/expr/ExpressionImage.h"
#include "engine/expr/ExpressionTree.h"
#include "engine/storage/RemoteRequestCodes.h"
#include "engine/storage/TDataCursor.h"
#include "engine/storage/TDataSession.h"

namespace korvel {
namespace {

// The first server versions that read an image with argument lists, and that take the
// count-keys option.
constexpr int64_t kArgumentImageServerVersion = 30400;
constexpr int64_t kCountKeysServerVersion = 31100;

uint32_t HandleOf(const TFilter* filter) { return filter == nullptr ? 0 : filter->RemoteHandle(); }

}  // namespace

// The older image chains arguments through the operand links, in place: it is made
// from a copy, so that the cursor's tree stays as it was, and a tree that image
// cannot say is refused before anything is sent.
ByteBuffer TDataCursor::RemoteFilterImage(TExpToken* tree) const {
  ByteBuffer image;
  if (Session().ServerVersion() >= kArgumentImageServerVersion) {
    SaveExpressionWithArguments(tree, image);
    return image;
  }
  if (!OlderImageCarries(tree)) {
    RaiseErrorWithContext(KORVEL_INVALIDFILTER,
                          ErrorContext{.table = tableName_, .message = "filter expression is too complex for the server"});
  }
  ExpressionHolder linked(CloneExpression(tree));
  LinkArguments(linked.get());
  SaveExpression(linked.get(), image);
  return image;
}

void TDataCursor::SendAddFilter(TFilter& filter) {
  const bool callback = filter.IsCallback();
  ByteBuffer image;
  if (!callback) image = RemoteFilterImage(filter.Expression());
  BeginRemoteRequest(callback ? REQUEST_ADDCALLBACKFILTER : REQUEST_ADDEXPRFILTER);
  WriteRemoteId();
  TRemoteFrame& request = RemoteRequest();
  if (!callback) {
    request.WriteNumber<uint32_t>(static_cast<uint32_t>(image.size()));
    request.WriteField(image.data(), image.size());
    request.WriteNumber<uint8_t>(filter.OwnsExpression() ? 1 : 0);
  }
  request.WriteNumber<uint8_t>(filter.RunAfterOthers() ? 1 : 0);
  request.WriteNumber<uint8_t>(filter.UseEstimates() ? 1 : 0);
  if (Session().ServerVersion() >= kCountKeysServerVersion) request.WriteNumber<uint8_t>(filter.CountKeys() ? 1 : 0);
  TRemoteFrame& reply = RunRemoteRequest();
  const uint32_t handle = reply.ReadNumber<uint32_t>();
  const uint8_t level = callback ? 0 : reply.ReadNumber<uint8_t>();
  filter.SetRemoteHandle(handle, level);
}

// A filter unknown to the cursor is refused before anything is sent; the cursor
// changes its list once the server has.
void TDataCursor::DropRemoteFilter(TFilter* filter) {
  SendFilterChange(REQUEST_DROPFILTER, filter == nullptr ? nullptr : FindFilter(filter, false));
  std::erase_if(filters_, [filter](const auto& f) { return filter == nullptr || f.get() == filter; });
  UpdateBitmapNavigation();
}

void TDataCursor::SwitchRemoteFilters(TFilter* filter, bool active) {
  const TNamedFilters named = FiltersNamed(filter);
  SendFilterChange(active ? REQUEST_ACTIVATEFILTER : REQUEST_DEACTIVATEFILTER, filter);
  for (TFilter* target : named) active ? target->Activate() : target->Deactivate();
  UpdateBitmapNavigation();
}

// No request replaces a filter's condition: the server's filter is dropped and the new
// condition added and activated in its place, under the same filter of the cursor. A
// tree the server cannot read is refused before the old filter goes; should the
// server take the new one only in part, the cursor forgets the filter too, so that no
// row is shown by a condition the server does not test.
void TDataCursor::ReplaceRemoteFilter(TFilter& filter, TExpToken* expression) {
  ExpressionHolder held(expression);
  static_cast<void>(RemoteFilterImage(held.get()));
  SendFilterChange(REQUEST_DROPFILTER, &filter);
  filter.ReplaceExpression(held.release());
  try {
    SendAddFilter(filter);
    SendFilterChange(REQUEST_ACTIVATEFILTER, &filter);
  } catch (...) {
    std::erase_if(filters_, [&filter](const auto& f) { return f.get() == &filter; });
    UpdateBitmapNavigation();
    throw;
  }
}

// Drop, activate and deactivate: the filter named (0 for all), the new state back.
void TDataCursor::SendFilterChange(uint16_t code, const TFilter* filter) {
  BeginRemoteRequest(code);
  WriteRemoteState();
  RemoteRequest().WriteNumber<uint32_t>(HandleOf(filter));
  ReadStateReply(RunRemoteRequest());
}

}  // namespace korvel
