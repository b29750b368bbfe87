#pragma once
// Expression images: the byte form in which a tree travels to a remote engine server
// and back. A tree is a sequence of node records in pre-order: a node's record, its
// child's subtree, its right operand's subtree, then in the older image its third
// operand's subtree, in the newer image its arguments' subtrees one after another.
// The record of one node is laid out in TExpToken.h; its offsets count from the
// start of the buffer (the root is at 0, so 0 marks an absent operand).
//
// The older image (servers before version 30400) carries no argument lists: the
// tree first goes through LinkArguments. The newer image is sent to later servers
// and read back from them (computed-field expressions).

#include <cstddef>
#include <cstdint>

#include "engine/base/ResizeBuffer.h"
#include "engine/expr/TExpToken.h"

namespace korvel {

// Write the tree into `buffer` (emptied first, then grown to exactly the image) and
// return the image size; 0 and an empty buffer for nullptr.
int32_t SaveExpression(TExpToken* tree, ByteBuffer& buffer);
int32_t SaveExpressionWithArguments(TExpToken* tree, ByteBuffer& buffer);

// Rebuilds a tree from a newer image with nodes from the pool and returns the bytes
// read; a null or empty buffer gives 0 and leaves `tree` as it was. A damaged image
// (a length that does not fit its field or the bytes left, or a tree deeper than
// kMaxExpressionDepth) raises an engine error; nothing is read past `size` and
// `tree` is left as it was.
int32_t LoadExpression(const uint8_t* buffer, size_t size, TExpToken*& tree);
// The same for an older image (what a server before 30400 reads): the tree comes back
// as it was written, with the arguments still chained through the operand links.
int32_t LoadLinkedExpression(const uint8_t* buffer, size_t size, TExpToken*& tree);

// Moves argument lists into the Child, Right and Third links, in place, for the
// older image; the linked nodes' argument lists are emptied.
void LinkArguments(TExpToken* tree);

// Whether the older image, made from a linked copy of the tree, says what the tree
// says: no argument that is chained to the next one has a right operand of its own
// (the chain would take its place), and no node that the image reaches keeps an
// argument list (the image has no room for one).
bool OlderImageCarries(const TExpToken* tree);

// The engine error of a damaged image.
[[noreturn]] void RaiseDamagedExpressionImage();

}  // namespace korvel
