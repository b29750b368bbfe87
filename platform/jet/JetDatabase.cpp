/*
 * Opens a Jet file through libmdb and decodes its rows into typed values, raising JetReadError
 * where a value cannot be read whole. The constructor checks the file, then loads the user tables
 * twice over: libmdb's definitions into the state and their description into tables_, under the
 * same index. A read runs StartRows, then NextRow until it returns false, then FinishRows. Numbers
 * are decoded from the raw page, texts come from the bound buffers. All tables share one set of
 * buffers, so a row callback must not start another read on the same object.
 */
#include "platform/jet/JetDatabase.h"

#include <mdbtools.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/access/JetConversion.h"
#include "platform/text/Gbk.h"

namespace platform::jet {
namespace {

// Room for one text or memo value as UTF-8; a longer value is refused, not cut.
constexpr size_t kTextBindSize = size_t{1} << 20;
// Room for a formatted number, a fixed binary value or one page of an OLE value.
constexpr size_t kFixedBindSize = 64 << 10;

// The page size of a file that starts with the Jet signature, 0 for any other file.
size_t JetPageSize(const std::string& linuxPath) {
  std::array<unsigned char, 0x20> header{};
  std::ifstream in(linuxPath, std::ios::binary);
  in.read(reinterpret_cast<char*>(header.data()), header.size());
  // A file shorter than the header is answered like a file of another kind, with 0.
  if (in.gcount() != static_cast<std::streamsize>(header.size())) return 0;
  if (!access::HasJetSignature(std::string_view(reinterpret_cast<const char*>(header.data()), header.size()))) return 0;
  // The byte at 0x14 tells the format's version: 0 is Jet 3 with pages of 2048 bytes, anything
  // else is read as Jet 4 with 4096.
  return header[0x14] == 0 ? 2048 : 4096;
}

// An unknown type raises, and since the constructor calls this for each column of the user tables,
// one such column makes the whole file refused.
JetColumnKind KindOf(const MdbColumn& column, const std::string& table) {
  switch (column.col_type) {
    case MDB_BOOL: return JetColumnKind::Boolean;
    case MDB_BYTE: return JetColumnKind::Byte;
    case MDB_INT: return JetColumnKind::Short;
    case MDB_LONGINT: return JetColumnKind::Long;
    case MDB_MONEY: return JetColumnKind::Money;
    case MDB_FLOAT: return JetColumnKind::Single;
    case MDB_DOUBLE: return JetColumnKind::Double;
    case MDB_DATETIME: return JetColumnKind::DateTime;
    case MDB_BINARY: return JetColumnKind::Binary;
    case MDB_TEXT: return JetColumnKind::Text;
    case MDB_OLE: return JetColumnKind::Ole;
    case MDB_MEMO: return JetColumnKind::Memo;
    case MDB_NUMERIC: return JetColumnKind::Numeric;
    case MDB_REPID: return JetColumnKind::ReplicationId;
    default:
      FailJetRead("表“" + table + "”的列“" + column.name + "”是本系统不认识的类型（类型代码 " +
           std::to_string(column.col_type) + "）");
  }
}

uint64_t LittleEndian(const unsigned char* at, int bytes) {
  uint64_t value = 0;
  // Starts at the highest byte: 34 12 gives 0x12, then 0x1234. The result is unsigned; callers
  // cast it to the stored width to get the sign back.
  for (int i = bytes - 1; i >= 0; --i) value = value << 8 | at[i];
  return value;
}

}  // namespace

void FailJetRead(const std::string& utf8Reason) { throw JetReadError(Utf8ToGbk(utf8Reason)); }

struct JetDatabase::State {
  MdbHandle* mdb = nullptr;
  std::vector<MdbTableDef*> tables;
  // The rows being read: one bound buffer per column.
  std::vector<std::unique_ptr<char[]>> bound;
  // libmdb is given the addresses of these elements, so the vector must not be resized between
  // binding and the last fetch.
  std::vector<int> boundLength;
};

JetDatabase::JetDatabase(const std::string& linuxPath) : state_(std::make_unique<State>()) {
  const size_t pageSize = JetPageSize(linuxPath);
  if (pageSize == 0) FailJetRead("不是 Windows Access (Jet) 数据库");
  std::error_code error;
  const auto size = std::filesystem::file_size(linuxPath, error);
  // With pages of 4096 bytes, 8192 is the least size accepted, and 10000 is refused because 1808
  // bytes are left over.
  if (error || size < 2 * pageSize || size % pageSize != 0) FailJetRead("文件不完整：长度不是整页数");
  // Texts as UTF-8; a Jet 3 file's texts are in the offices' code page.
  ::setenv("MDBICONV", "UTF-8", 1);
  ::setenv("MDB_JET3_CHARSET", "CP936", 1);
  // libmdb reads both settings while opening, so they must be set before this call. They stay in
  // force for the whole process.
  state_->mdb = mdb_open(linuxPath.c_str(), MDB_NOFLAGS);
  if (state_->mdb == nullptr) FailJetRead("文件不能作为 Windows Access 数据库打开");
  // Limits what libmdb writes for one text; StartRows sizes its text buffers by the same constant,
  // so the two must change together.
  mdb_set_bind_size(state_->mdb, kTextBindSize);
  if (mdb_read_catalog(state_->mdb, MDB_TABLE) == nullptr) FailJetRead("数据库的目录不能读出");
  for (unsigned i = 0; i < state_->mdb->num_catalog; ++i) {
    auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(state_->mdb->catalog, i));
    // Skipped entries take no index, so a table's index is not its place in the catalog.
    if (entry->object_type != MDB_TABLE || !mdb_is_user_table(entry)) continue;
    MdbTableDef* definition = mdb_read_table(entry);
    if (definition == nullptr) FailJetRead(std::string("表“") + entry->object_name + "”的定义不能读出");
    state_->tables.push_back(definition);
    if (mdb_read_columns(definition) == nullptr) FailJetRead(std::string("表“") + entry->object_name + "”的列不能读出");
    JetTable table{entry->object_name, {}, definition->num_rows};
    for (unsigned c = 0; c < definition->num_cols; ++c) {
      const auto* source = static_cast<MdbColumn*>(g_ptr_array_index(definition->columns, c));
      JetColumn column{source->name, KindOf(*source, table.name)};
      // A Jet 4 text column counts its width in bytes of UTF-16.
      column.size = column.kind == JetColumnKind::Text && !IS_JET3(state_->mdb) ? source->col_size / 2 : source->col_size;
      column.precision = source->col_prec;
      column.scale = source->col_scale;
      column.autoNumber = source->is_long_auto != 0;
      table.columns.push_back(std::move(column));
    }
    tables_.push_back(std::move(table));
  }
}

JetDatabase::~JetDatabase() {
  // The definitions were read through the handle, so they are freed before it is closed.
  for (MdbTableDef* table : state_->tables) mdb_free_tabledef(table);
  if (state_->mdb != nullptr) mdb_close(state_->mdb);
}

bool JetDatabase::IsJet3() const { return IS_JET3(state_->mdb); }

void JetDatabase::StartRows(size_t index) {
  // The checked access raises std::out_of_range for a bad index, before tables_ is indexed
  // unchecked.
  MdbTableDef* table = state_->tables.at(index);
  const std::vector<JetColumn>& columns = tables_[index].columns;
  state_->bound.clear();
  // Sized in full before the loop, because the loop hands out the elements' addresses.
  state_->boundLength.assign(columns.size(), 0);
  for (size_t c = 0; c < columns.size(); ++c) {
    const bool text = columns[c].kind == JetColumnKind::Text || columns[c].kind == JetColumnKind::Memo;
    // Not cleared: libmdb writes each value with its end mark, and the pages of a
    // large buffer are only touched as far as a value reaches.
    state_->bound.push_back(std::make_unique_for_overwrite<char[]>(text ? kTextBindSize + 1 : kFixedBindSize));
    // One end mark is enough to make a buffer read as empty text until libmdb writes to it.
    state_->bound.back()[0] = '\0';
    // libmdb numbers columns from 1, the vectors from 0.
    mdb_bind_column(table, static_cast<int>(c + 1), state_->bound[c].get(), &state_->boundLength[c]);
  }
  mdb_rewind_table(table);
}

// Frees the buffers, but libmdb's definition still holds their addresses: no row may be fetched
// from the table until StartRows has bound new ones.
void JetDatabase::FinishRows() {
  state_->bound.clear();
  state_->boundLength.clear();
}

bool JetDatabase::NextRow(size_t index, std::vector<JetValue>& values) {
  MdbTableDef* table = state_->tables.at(index);
  MdbHandle* mdb = state_->mdb;
  if (!mdb_fetch_row(table)) return false;
  const JetTable& shape = tables_[index];
  const auto pageSize = static_cast<size_t>(mdb->fmt->pg_size);
  // Resets each value to Null, so nothing of the row before remains in the reused vector.
  values.assign(shape.columns.size(), {});
  for (size_t c = 0; c < shape.columns.size(); ++c) {
    auto* column = static_cast<MdbColumn*>(g_ptr_array_index(table->columns, c));
    const JetColumnKind kind = shape.columns[c].kind;
    JetValue& value = values[c];
    if (kind == JetColumnKind::Boolean) {  // held in the null mask: never null
      value.kind = JetValue::Integer;
      // For a Boolean, libmdb leaves the null bit in the length: 0 means true. This must come
      // before the null test below, which would take a true value for null.
      value.integer = column->cur_value_len == 0 ? 1 : 0;
      continue;
    }
    if (column->cur_value_len <= 0) continue;  // null (libmdb gives an empty text as null too)
    const auto start = static_cast<size_t>(column->cur_value_start);
    const auto length = static_cast<size_t>(column->cur_value_len);
    // The position and length come from the file, so they are checked before the page buffer is
    // read at that place.
    if (start + length > pageSize) FailJetRead("表“" + shape.name + "”的一行超出了它的页");
    const unsigned char* at = mdb->pg_buf + start;
    auto fixed = [&](size_t bytes) {
      // A value longer than its type needs is accepted, and only its first bytes are used.
      if (length < bytes) FailJetRead("表“" + shape.name + "”的列“" + shape.columns[c].name + "”的值不完整");
      return LittleEndian(at, static_cast<int>(bytes));
    };
    const std::string bound(state_->bound[c].get());
    switch (kind) {
      case JetColumnKind::Byte: value = {JetValue::Integer, static_cast<int64_t>(fixed(1))}; break;
      // The narrowing cast restores the sign: FF FF is read as 65535 and becomes -1. Byte, above,
      // stays unsigned.
      case JetColumnKind::Short: value = {JetValue::Integer, static_cast<int16_t>(fixed(2))}; break;
      case JetColumnKind::Long: value = {JetValue::Integer, static_cast<int32_t>(fixed(4))}; break;
      case JetColumnKind::Money:
        value.kind = JetValue::Real;
        // Money is stored as a whole number of ten-thousandths: 125000 becomes 12.5. Very large
        // amounts are rounded to what a double can hold.
        value.real = static_cast<double>(static_cast<int64_t>(fixed(8))) / 10000.0;
        break;
      case JetColumnKind::Single: {
        const auto bits = static_cast<uint32_t>(fixed(4));
        float number;
        std::memcpy(&number, &bits, sizeof number);
        value.kind = JetValue::Real;
        value.real = number;
        break;
      }
      case JetColumnKind::Double:
      // A date comes out as the stored double, a day number; turning it into a calendar date is
      // left to the caller.
      case JetColumnKind::DateTime: {
        const uint64_t bits = fixed(8);
        value.kind = JetValue::Real;
        std::memcpy(&value.real, &bits, sizeof value.real);
        break;
      }
      // Taken from the page with its length, so zero bytes inside the value survive; the bound
      // text would end at the first one.
      case JetColumnKind::Binary: value = {JetValue::Bytes, 0, 0, std::string(reinterpret_cast<const char*>(at), length)}; break;
      case JetColumnKind::Numeric:
      case JetColumnKind::ReplicationId: value = {JetValue::Text, 0, 0, bound}; break;
      case JetColumnKind::Text:
      case JetColumnKind::Memo: {
        // A text that filled its buffer cannot be told from one that was cut, and a UTF-8
        // character takes up to 4 bytes. So 1048571 bytes pass and 1048572 are refused.
        if (bound.size() >= kTextBindSize - 4)
          FailJetRead("表“" + shape.name + "”的列“" + shape.columns[c].name + "”中有一个值太长，不能读出");
        // A memo whose header counts characters but whose pages gave none lost them.
        if (kind == JetColumnKind::Memo && bound.empty() && length >= 12 && (fixed(4) & 0x3FFFFFFF) != 0)
          FailJetRead("表“" + shape.name + "”的列“" + shape.columns[c].name + "”的备注值不能读出：它的页已损坏");
        value = {JetValue::Text, 0, 0, bound};
        break;
      }
      case JetColumnKind::Ole: {
        if (length < 12) FailJetRead("表“" + shape.name + "”的列“" + shape.columns[c].name + "”的值不完整");
        // The two top bits of the length word are flags, not length: 10 00 00 40 is 0x40000010,
        // which leaves 16 bytes.
        const uint64_t expected = fixed(4) & 0x3FFFFFFF;
        size_t got = 0;
        void* bytes = mdb_ole_read_full(mdb, column, &got);
        value = {JetValue::Bytes, 0, 0, std::string(static_cast<const char*>(bytes), got)};
        // libmdb allocates this memory with malloc, so it is released with free once the value
        // holds its own copy.
        std::free(bytes);
        if (got != expected)
          FailJetRead("表“" + shape.name + "”的列“" + shape.columns[c].name + "”的 OLE 值不能读全：它的页已损坏");
        break;
      }
      case JetColumnKind::Boolean: break;
    }
  }
  return true;
}

}  // namespace platform::jet
