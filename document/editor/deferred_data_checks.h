#pragma once
// Data checks of records put off while their files are still coming out of
// the project's archive: an open would otherwise wait for every photograph
// before its first spread shows. A put-off check is done once the record's
// files are in place or will not come (on the main thread, while the editor
// is idle, or when everything is waited for); the warning it finds shows
// then. Main thread only.

#include <cstddef>

class TFBEdit;
class TFBObjectHost;
class TFBObjectIni;

// True while a file of the record's data is still coming out of the
// project's archive; nothing waits.
bool DataFilesPending(const TFBObjectIni &Record);
// Called by the record's data check: true when it is put off (its files
// are still to come and its host is an editor on the main thread).
bool PutOffDataCheck(TFBObjectIni &Record);
// A record that goes takes its put-off check with it.
void ForgetPutOffDataCheck(const TFBObjectIni &Record);
// An editor that goes: its records' put-off checks are forgotten.
void ForgetPutOffDataChecks(const TFBObjectHost &Host);
// The put-off checks of the host's records.
std::size_t PutOffDataChecks(const TFBObjectHost &Host);
// Runs the editor's put-off checks whose files are in place or will not
// come, or all of them (waiting for their files) with Wait. True when a
// warning changed; the view and the strip show it.
bool RunPutOffDataChecks(TFBEdit &Edit, bool Wait);
