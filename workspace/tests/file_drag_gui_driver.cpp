// Another program's file drag: a window that, pressed, drags its files as
// a file manager does (text/uri-list over XDND), for drops onto the
// program's page view. Reports "dropped <action>" when the drag ends.

#include "tests/support/gui_driver.h"

#include <QDrag>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>

namespace {

class TFileDragSource : public QLabel {
public:
    explicit TFileDragSource(const QStringList &Files) : files_(Files) {
        setObjectName(QStringLiteral("filedrag"));
        setText(QStringLiteral("%1 file(s)").arg(Files.size()));
        setAlignment(Qt::AlignCenter);
        resize(160, 120);
    }

protected:
    void mousePressEvent(QMouseEvent *) override {
        auto *drag = new QDrag(this);
        auto *data = new QMimeData;
        QList<QUrl> urls;
        for (const QString &f : files_)
            urls << QUrl::fromLocalFile(f);
        data->setUrls(urls);
        drag->setMimeData(data);
        const Qt::DropAction action = drag->exec(Qt::CopyAction);
        vgui::Report({QStringLiteral("dropped"), QString::number(int(action))});
    }

private:
    QStringList files_;
};

} // namespace

VGUI_SCENE(filedrag) { vgui::ShowAndReport(new TFileDragSource(args), QStringLiteral("filedrag")); }
