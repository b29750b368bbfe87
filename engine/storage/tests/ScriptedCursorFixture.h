#pragma once
// A remote cursor whose server is a script of hand-written replies (ScriptedRemoteServer).
// A table made locally lends its images to the open reply: the data header, the field
// descriptors, the index header page and the blob file header, named as parts
// ("header", "field1"..., "page", "blobHeader") for the hex of the replies. The
// database (handle 9), the cursor's creation (id 5) and its open are answered first.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/EngineErrors.h"
#include "engine/storage/TDataCursor.h"
#include "engine/storage/TDataDirectory.h"
#include "engine/storage/TDataSession.h"
#include "engine/storage/TTableCreateParams.h"
#include "engine/storage/tests/CursorFixture.h"
#include "engine/storage/tests/GoldenFrame.h"
#include "engine/storage/tests/ScriptedRemoteServer.h"
#include "platform/tests/TempTestFolder.h"

namespace korvel::test {

// Name string(10) and Num integer, the primary index on Num; ByName on Name when asked.
inline TTableCreateParams NameNumberParams(bool byName) {
  TTableCreateParams params;
  params.Fields = LayFields({StringField("Name", kNameSize), IntegerField("Num")});
  params.Indexes[0] = IndexOn(params.Fields, "", {2}, true);
  if (byName) {
    params.SecondaryCount = 1;
    params.Indexes[1] = IndexOn(params.Fields, "ByName", {1}, false);
  }
  return params;
}

class ScriptedCursorFixture : public ::testing::Test {
 protected:
  using Bytes = std::vector<uint8_t>;

  void SetUp() override { InitializeEngine(); }
  void TearDown() override {
    Close();
    FinalizeEngine();
  }

  // Ends the cursor, the session and the server; the images stay.
  void Close() {
    cursor.reset();
    if (session != nullptr && sales != nullptr) session->CloseDirectory(sales, true);
    FreeSession(session);
    session = nullptr;
    sales = nullptr;
    server.reset();
  }

  // Makes the table locally and keeps its images as parts.
  void TakeImages(const TTableCreateParams& definition) {
    TDataSession* local = CreateSession();
    TDataDirectory* images = local->OpenDirectory("Images", folder.Win(""), false);
    {
      TDataCursor maker(*images);
      maker.SetTableName("People");
      maker.SetExclusive(true);
      maker.CreateTable(definition);
      maker.Open();
      Bytes header(kDataHeaderSize);
      maker.GetDataHeader().SaveToImage(header.data());
      parts["header"] = header;
      for (int n = 1; n <= maker.GetFieldCount(); ++n) {
        Bytes descriptor(kFieldDescriptorSize);
        maker.GetTableFieldDesc(n).SaveToImage(descriptor.data());
        parts["field" + std::to_string(n)] = descriptor;
      }
      const uint8_t* page = IndexFileOf(maker).Header.Image();
      parts["page"] = Bytes(page, page + 4096);
    }
    FreeSession(local);
    std::ifstream blobFile(folder.Linux("People.BLB"), std::ios::binary);
    Bytes blobHeader((std::istreambuf_iterator<char>(blobFile)), std::istreambuf_iterator<char>());
    blobHeader.resize(512);
    parts["blobHeader"] = blobHeader;
  }

  // The fields of a reply's body written in hex with their length words.
  std::vector<std::string> FieldsOf(const std::string& hex) const {
    const Bytes body = GoldenHex(hex, parts);
    std::vector<std::string> fields;
    for (size_t at = 0; at + 4 <= body.size();) {
      const uint32_t length = static_cast<uint32_t>(body[at]) | static_cast<uint32_t>(body[at + 1]) << 8 |
                              static_cast<uint32_t>(body[at + 2]) << 16 | static_cast<uint32_t>(body[at + 3]) << 24;
      fields.emplace_back(reinterpret_cast<const char*>(body.data()) + at + 4, length);
      at += 4 + length;
    }
    return fields;
  }
  ScriptedMessage Reply(const std::string& hex, uint16_t code = 0) const { return {code, FieldsOf(hex)}; }

  // The table block of an open reply for the table of two fields (or three).
  std::string TableBlockHex(int fields) const {
    std::string hex = "7f000000 {header} -- the data header\n";
    for (int n = 1; n <= fields; ++n) hex += "00030000 {field" + std::to_string(n) + "}\n";
    return hex + "00100000 {page} -- the index header page\n 00020000 {blobHeader}\n";
  }

  // Starts the scripted server of that version and opens the cursor on People with
  // `openReply`, on that transport; `more` answers the requests after the open.
  void Open(int64_t version, const std::string& openReply, std::vector<std::vector<ScriptedMessage>> more,
            bool lan) {
    std::vector<std::vector<ScriptedMessage>> script = {{Reply("04000000 09000000 -- database handle 9")},
                                                        {Reply("04000000 05000000 -- cursor 5")},
                                                        {Reply(openReply)}};
    script.insert(script.end(), more.begin(), more.end());
    server = std::make_unique<ScriptedRemoteServer>(version, std::move(script));
    session = LoggedInSession(server->Port(), lan);
    sales = session->OpenDirectory("Sales", "", false);
    cursor = std::make_unique<TDataCursor>(*sales);
    cursor->SetTableName("People");
    cursor->Open();
  }

  platform::TempTestFolder folder;
  std::map<std::string, Bytes> parts;
  std::unique_ptr<ScriptedRemoteServer> server;
  TDataSession* session = nullptr;
  TDataDirectory* sales = nullptr;
  std::unique_ptr<TDataCursor> cursor;
};

}  // namespace korvel::test
