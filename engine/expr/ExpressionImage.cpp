/*
 * Turns an expression tree into one flat byte buffer and back, both by recursion. The public calls
 * choose an ImageForm, which picks the record layout and what follows it: a third operand in the
 * short form, an argument list in the other. Saving and loading must visit the operands in the
 * same order, because loading reads on in sequence and never seeks to a stored offset.
 */
#include "engine/expr/ExpressionImage.h"

#include "engine/base/EngineErrors.h"
#include "engine/expr/ExpressionTree.h"
#include "engine/expr/TExpTokenStack.h"

namespace korvel {
namespace {

enum class ImageForm { Short, WithArguments };

// Saves the subtree of `node` at `start`: the operands' subtrees follow the node's
// record, whose offsets are set before it is written. Returns the subtree's end.
int32_t SaveSubtree(TExpToken* node, ByteBuffer& buffer, int32_t start, ImageForm form) {
  int32_t end = start + (form == ImageForm::Short ? node->StreamSize() : node->StreamSizeWithArguments());
  // `end` is where the next operand goes, and it moves past each saved subtree. With a 40-byte
  // root record and two 30-byte leaves, Child gets offset 40, Right gets 70 and the call returns
  // 100.
  auto saveOperand = [&](TExpToken* operand) {
    if (operand == nullptr) return 0;
    int32_t offset = end;
    end = SaveSubtree(operand, buffer, end, form);
    return offset;
  };
  node->ChildOffset = saveOperand(node->Child);
  node->RightOffset = saveOperand(node->Right);
  if (form == ImageForm::Short) {
    node->ThirdOffset = saveOperand(node->Third);
    node->WriteToStream(buffer, start);
  } else {
    // Only the place of the first argument is stored; the others are reached by reading on.
    node->ArgumentsOffset = node->Arguments.empty() ? 0 : end;
    for (TExpToken* argument : node->Arguments) saveOperand(argument);
    node->WriteToStreamWithArguments(buffer, start);
  }
  return end;
}

int32_t SaveImage(TExpToken* tree, ByteBuffer& buffer, ImageForm form) {
  ByteBuffer().swap(buffer);
  if (tree == nullptr) return 0;
  return SaveSubtree(tree, buffer, 0, form);
}

// Reads the subtree whose record starts at `position`, `depth` levels below the
// root; the offsets only mark which operands follow, in sequence. An image deeper
// than any tree the parser makes counts as damaged.
int32_t LoadSubtree(const uint8_t* buffer, size_t size, int32_t position, int32_t depth, TExpToken*& result,
                    ImageForm form) {
  // The root counts as level 1, so level 512 still loads and level 513 raises.
  if (depth > kMaxExpressionDepth) RaiseDamagedExpressionImage();
  ExpressionHolder node(AcquireExpToken());
  position = form == ImageForm::Short ? node->ReadFromShortStream(buffer, size, position)
                                      : node->ReadFromStream(buffer, size, position);
  // A loaded operand hangs on the held node at once, so an error further on frees it with that
  // node.
  auto loadOperand = [&](TExpToken*& operand) {
    position = LoadSubtree(buffer, size, position, depth + 1, operand, form);
  };
  if (node->ChildOffset != 0) loadOperand(node->Child);
  if (node->RightOffset != 0) loadOperand(node->Right);
  if (form == ImageForm::Short) {
    if (node->ThirdOffset != 0) loadOperand(node->Third);
  } else if (node->ArgumentsOffset != 0) {
    for (TExpToken*& argument : node->Arguments) loadOperand(argument);
  } else if (!node->Arguments.empty()) {
    RaiseDamagedExpressionImage();
  }
  result = node.release();
  return position;
}

int32_t LoadImage(const uint8_t* buffer, size_t size, TExpToken*& tree, ImageForm form) {
  if (buffer == nullptr || size == 0) return 0;
  TExpToken* loaded = nullptr;
  int32_t end = LoadSubtree(buffer, size, 0, 1, loaded, form);
  // Reached only when the whole load succeeded. A tree the variable already held is not freed
  // here.
  tree = loaded;
  return end;
}

}  // namespace

int32_t SaveExpression(TExpToken* tree, ByteBuffer& buffer) { return SaveImage(tree, buffer, ImageForm::Short); }

int32_t SaveExpressionWithArguments(TExpToken* tree, ByteBuffer& buffer) {
  return SaveImage(tree, buffer, ImageForm::WithArguments);
}

// Reads what SaveExpressionWithArguments wrote; the output of SaveExpression needs
// LoadLinkedExpression.
int32_t LoadExpression(const uint8_t* buffer, size_t size, TExpToken*& tree) {
  return LoadImage(buffer, size, tree, ImageForm::WithArguments);
}

int32_t LoadLinkedExpression(const uint8_t* buffer, size_t size, TExpToken*& tree) {
  return LoadImage(buffer, size, tree, ImageForm::Short);
}

void RaiseDamagedExpressionImage() { RaiseErrorWithContext(KORVEL_INVALIDVCHKSTRUCT, ErrorContext{}); }

}  // namespace korvel
