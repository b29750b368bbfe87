#pragma once
// Proof that a written workbook or document opens elsewhere: LibreOffice, run
// headless with a profile of its own, converts the files to PDF; docx2txt reads a
// document's text. Tests that use them skip themselves where they are not installed.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/tests/TempTestFolder.h"

namespace platform::tests {

inline bool LibreOfficeInstalled() { return std::system("command -v soffice >/dev/null 2>&1") == 0; }
inline bool Docx2TxtInstalled() { return std::system("command -v docx2txt >/dev/null 2>&1") == 0; }

// Converts the files (Linux paths) into PDFs in `outFolder`; the PDFs' paths, in the
// files' order, each empty when its conversion made no PDF.
inline std::vector<std::string> ConvertToPdf(const std::vector<std::string>& files, const std::string& outFolder) {
  platform::TempTestFolder profile;
  std::string command = "soffice --headless --norestore -env:UserInstallation=file://" + profile.Path() +
                        " --convert-to pdf --outdir '" + outFolder + "'";
  for (const std::string& file : files) command += " '" + file + "'";
  command += " >/dev/null 2>&1";
  std::vector<std::string> pdfs;
  if (std::system(command.c_str()) != 0) return std::vector<std::string>(files.size());
  for (const std::string& file : files) {
    const std::string pdf = outFolder + "/" + std::filesystem::path(file).stem().string() + ".pdf";
    pdfs.push_back(std::filesystem::exists(pdf) && std::filesystem::file_size(pdf) > 0 ? pdf : std::string());
  }
  return pdfs;
}

// Converts the files and expects a PDF of each, kept beside the test program under
// its name in `kept`.
inline void ConvertAndKeep(const std::vector<std::string>& files, const std::vector<std::string>& kept,
                           const std::string& workFolder) {
  const std::vector<std::string> pdfs = ConvertToPdf(files, workFolder);
  for (size_t i = 0; i < pdfs.size() && i < kept.size(); ++i) {
    ASSERT_FALSE(pdfs[i].empty()) << files[i];
    std::filesystem::copy_file(pdfs[i], std::string(TEST_HELPER_DIR) + "/" + kept[i],
                               std::filesystem::copy_options::overwrite_existing);
  }
}

// The text docx2txt reads from a document (a Linux path), UTF-8; empty when it read
// nothing.
inline std::string Docx2TxtText(const std::string& file) {
  std::string text;
  const std::string command = "docx2txt < '" + file + "' 2>/dev/null";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return text;
  char buffer[4096];
  size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, got);
  ::pclose(pipe);
  return text;
}

}  // namespace platform::tests
