#pragma once
// Data checks of an editor's records put off while their files are still
// coming out of the project's archive: an open would otherwise wait for
// every photograph before its first spread shows. A put-off check is done
// once the record's files are in place or will not come (while the editor
// is idle, or when everything is waited for); the warning it finds shows
// then. Main thread only.

#include <QTimer>

#include <cstddef>
#include <memory>
#include <vector>

class TFBEdit;
class TFBObjectIni;

class TDeferredDataChecks {
public:
    explicit TDeferredDataChecks(TFBEdit &Edit);
    ~TDeferredDataChecks();

    // The record's check waits for its files: true when it is put off (its
    // files are still to come, this is the main thread, and no put-off
    // check is being run).
    bool PutOff(TFBObjectIni &Record);
    // A record that goes takes its put-off check with it.
    void Forget(const TFBObjectIni &Record);
    std::size_t Count() const { return records_.size(); }
    // Runs the checks whose files are in place or will not come, or all of
    // them (waiting for their files) with Wait. True when a warning
    // changed; the view and the strip show it.
    bool Run(bool Wait);

private:
    TFBEdit &edit_;
    std::vector<TFBObjectIni *> records_;
    bool running_ = false; // a check being run is never put off again
    // While checks are put off, they are looked at four times a second
    // when the editor is idle.
    std::unique_ptr<QTimer> timer_;
};
