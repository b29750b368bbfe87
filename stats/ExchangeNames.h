#pragma once
// ExchangeNames: the names of the files a submission medium carries and of the local
// copies made of them. A medium is "A:" (the drive settings' medium folder) or a
// chosen folder; every name on it is built from the file number <n>, the system
// number reduced modulo 100, and the report sets' numbers. The DOS version's files
// use <m>, the file number with 6 read as 4 and 31 as 30.
//
// Nothing read from a medium becomes part of a path except a set number, and a set
// number counts only as decimal digits (ExchangeSetNumber), so a line such as
// "..\..\x.y" names no file.

#include <optional>
#include <string>
#include <string_view>

namespace stats {

// The number of a report set as a manifest line, a list item or a DOS set list gives
// it: decimal digits only, of a value the catalogue's 编号 can hold.
std::optional<int> ExchangeSetNumber(std::string_view text);
// The set number of a list text "<编号>.<名称>": the text before its first ".".
std::optional<int> ExchangeSetNumberOfItem(std::string_view item);

// The file number <n> of a system number: reduced modulo 100 when it reads as an
// integer of at least 1, else the text unchanged.
std::string ExchangeFileNumber(const std::string& systemNumber);
// The DOS system number <m> of a file number: "6" gives "4", "31" gives "30".
std::string DosSystemNumber(const std::string& fileNumber);

class ExchangeNames {
 public:
  // `exeDir`: the program folder with its trailing "\"; `medium`: "A:" or a folder;
  // `systemNumber`: the current system's number (Tmain.tbbh).
  ExchangeNames(std::string exeDir, std::string medium, std::string systemNumber);

  const std::string& exeDir() const { return exeDir_; }
  const std::string& medium() const { return medium_; }
  const std::string& systemNumber() const { return systemNumber_; }
  const std::string& n() const { return n_; }
  const std::string& m() const { return m_; }

  // The folder the medium stands for, as the file system names it (GBK): "A:" is
  // the drive settings' medium folder. Messages name it, so that a user knows
  // where a submission is written or looked for.
  std::string MediumFolder() const;

  // On the medium.
  std::string MediumManifest() const;                       // <medium>\sbtb<n>.dat
  std::string MediumTableFolder() const;                    // <medium>\dat<n>
  std::string MediumTableBase(int set) const;               // <medium>\dat<n>\sb<set>
  std::string MediumDosUnit() const;                        // <medium>\sbdw.txt
  std::string MediumDosSets() const;                        // <medium>\tb<m>.dbf
  std::string MediumDosFile(int set, std::string_view fileName) const;  // <medium>\<set>\<file>

  // In the program folder.
  std::string SubmittedManifest() const;       // public\sbtb<system number>.dat
  std::string ReceivedManifest() const;        // public\sbtb<n>.dat
  std::string LocalDosUnit() const;            // public\sbdw.txt
  std::string LocalDosSets() const;            // public\tb<m>.dbf
  std::string InstalledDosSets() const;        // public\zur<m>.dbf
  std::string LocalDosZb() const;              // public\zb.dbf
  std::string BatchUnitsBase() const;          // public\tmpdata
  std::string TempFolder() const;              // temp\ (also TEMP)
  std::string TempTableBase(int set) const;    // temp\sb<set>
  std::string TempFile(std::string_view fileName) const;  // temp\<file>
  std::string SetFolder(int set) const;        // data\<set>\ (with "\")
  std::string QueryTableBase(int set) const;   // data\<set>\tmp

  // The three files of an engine table, in the order they are copied.
  static constexpr const char* kTableExtensions[3] = {".dat", ".blb", ".idx"};

 private:
  std::string exeDir_;
  std::string medium_;
  std::string systemNumber_;
  std::string n_;
  std::string m_;
};

// The name of a report set's submission table: "sb<set>".
std::string SubmissionTableName(int set);

}  // namespace stats
