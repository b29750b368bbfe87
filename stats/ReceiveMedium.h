#pragma once
// ReceiveMedium: the first steps of every receive: where the medium is, and which
// family of files it holds. A medium whose manifest sbtb<n>.dat can be copied into
// public\ is an engine medium; otherwise the DOS version's files are looked for.
// Each step says what it could not read, and refuses a manifest that is no text of
// a manifest's form.

#include <optional>
#include <string>

#include "stats/ExchangeNames.h"
#include "stats/ReportSetReceiver.h"

namespace stats {

// Whether the local copy `localCopy` of the medium's manifest (or the DOS version's
// unit text) `mediumFile` reads as one (SubmissionManifest::IsManifestText); says so,
// naming the medium's file, when not. Nothing of such a file is shown or received.
bool ReceivedManifestSound(const std::string& mediumFile, const std::string& localCopy);

// "A:" when the floppy can be read, else the folder the operator chooses (the dialog
// opens at "c:\"); nothing when the operator cancels.
std::optional<std::string> ChooseReceiveSource();

// The report-set receive: copies the manifest, or the DOS unit text and set list
// (public\zur<m>.dbf standing in for a medium without tb<m>.dbf). Nothing, after its
// message, when neither family can be read.
std::optional<ReportSetReceiver::Mode> TakeReportSetMedium(const ExchangeNames& names);

// The batch receive: copies the manifest; false after its message when it cannot.
bool TakeBatchManifest(const ExchangeNames& names);

// The sub-table receive of the current set `setNo`: copies the manifest, or the DOS
// unit text and the set's zb.dbf. Nothing, after its message, when neither works.
std::optional<ReportSetReceiver::Mode> TakeSubTableMedium(const ExchangeNames& names, const std::string& setNo);

}  // namespace stats
