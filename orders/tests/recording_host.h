#pragma once
// A message dialog host for the orders' tests: answers every message with
// Answer (and EditText for a dialog with an edit field) and remembers its
// kind and text.

#include "core/i18n/message_dlg.h"

#include <QStringList>

#include <vector>

namespace otest {

class RecordingHost final : public TMessageDialogHost {
public:
    RecordingHost() { SetMessageDialogHost(this); }
    ~RecordingHost() override { SetMessageDialogHost(nullptr); }
    TMessageDialogResult Run(const TMessageDialogRequest &request) override {
        shown.push_back(request.DlgType);
        texts << request.Msg;
        TMessageDialogResult r;
        r.ModalResult = answer;
        r.EditText = editText;
        return r;
    }
    int answer = mrOk;
    QString editText;
    std::vector<int> shown;
    QStringList texts;
};

} // namespace otest
