// The navigator strip in a real window, in the demo installation's
// environment and language: a book of a cover, a first spread, four middle
// spreads and a last spread, each thumbnail showing its spread's number;
// the cover and spread 3 have warnings, spread 4 only an empty picture box.
// A drop moves the spread in the editor's list and reports "moved FROM TO".
// Commands: "cells" reports "cell INDEX NUMBER X Y" with each cell's centre
// in the window, "order" the spreads' numbers in list order.

#include "controls/tests/edition_gui_driver.h"
#include "controls/views/double_page_preview.h"
#include "core/startup/environment.h"
#include "document/editor/fb_edit.h"
#include "document/elements/fb_objects.h"
#include "document/model/double_page.h"
#include "platform/graphics32/image32.h"
#include "tests/support/gui_driver.h"

#include <QFont>
#include <QMap>
#include <QPainter>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>

namespace {

QImage NumberedThumbnail(int number) {
    QImage thumb(100, 71, QImage::Format_RGB32);
    thumb.fill(QColor::fromHsv(number * 50 % 360, 90, 240));
    QPainter p(&thumb);
    p.setPen(Qt::black);
    p.drawRect(0, 0, 99, 70);
    QFont font;
    font.setPixelSize(36);
    font.setBold(true);
    p.setFont(font);
    p.drawText(thumb.rect(), Qt::AlignCenter, QString::number(number));
    return thumb;
}

void AddWarning(TFBEdit &edit, TFBSinglePage &page, TFBWarningStates warnings) {
    page.AddRecord(std::make_unique<TFBObjectIni>(&edit, QString(), otImage, -1, &page));
    page.Records.back()->Warnings = warnings;
}

} // namespace

VGUI_SCENE(navigator) {
    if (!StartEdition())
        return;
    InitFBObjectsUnit();
    const bool rtl = RightToLeftLayout();

    auto *window = new QWidget;
    window->setWindowTitle(QStringLiteral("Navigator"));
    window->setLayoutDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
    auto *layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);

    auto *image = new TImage32;
    auto *edit = new TFBEdit(image, &image->Layers());
    edit->LoadSettings();
    for (TFBBookPart &p : edit->BookFormat.Parts) {
        p.Width = 306;
        p.Height = 306;
    }
    auto *strip = new TFBDoublePagePreview(window);
    layout->addWidget(strip);
    QObject::connect(window, &QObject::destroyed, [edit, image] {
        delete edit;
        delete image;
    });

    auto numbers = std::make_shared<QMap<const TFBDoublePage *, int>>();
    const int parts[] = {spCover, spFirst, spMiddle, spMiddle, spMiddle, spMiddle, spLast};
    for (const int part : parts) {
        edit->Spreads.push_back(std::make_unique<TFBDoublePage>(edit));
        auto &spread = static_cast<TFBDoublePage &>(*edit->Spreads.back());
        spread.SetPart(part);
        const int number = static_cast<int>(edit->Spreads.size()) - 1;
        spread.Thumbnail = NumberedThumbnail(number);
        numbers->insert(&spread, number);
    }
    const auto spread = [edit](int i) -> TFBDoublePage & {
        return static_cast<TFBDoublePage &>(*edit->Spreads[static_cast<size_t>(i)]);
    };
    AddWarning(*edit, *spread(0).Left, WarningBit(wlTextCut));
    AddWarning(*edit, *spread(3).Right, WarningBit(wlLowRes));
    AddWarning(*edit, *spread(4).Left, WarningBit(wlEmpty));

    strip->BeginUpdate();
    for (size_t i = 0; i < edit->Spreads.size(); ++i)
        strip->AddSpread(&spread(static_cast<int>(i)));
    strip->EndUpdate(false, true);
    strip->Select(2);

    // The editor's part of a drop: the spread moves in the list.
    strip->OnMoveSpread = [edit](int from, int to) {
        auto moving = std::move(edit->Spreads[static_cast<size_t>(from)]);
        edit->Spreads.erase(edit->Spreads.begin() + from);
        edit->Spreads.insert(edit->Spreads.begin() + to, std::move(moving));
        vgui::Report({QStringLiteral("moved"), QString::number(from), QString::number(to)});
    };
    strip->OnSelect = [](TFBDoublePagePreview &s) {
        vgui::Report({QStringLiteral("selected"), QString::number(s.SelectedIndex())});
    };

    vgui::OnCommand([strip, edit, numbers, window](const QStringList &fields) {
        const QString command = fields.value(0);
        if (command == u"cells") {
            for (int i = 0; i < strip->CellCount(); ++i) {
                const TFBDoublePageThumb *cell = strip->Cell(i);
                const QPoint c = cell->mapTo(window, cell->rect().center());
                vgui::Report({QStringLiteral("cell"), QString::number(i),
                              QString::number(numbers->value(cell->Spread, -1)), QString::number(c.x()),
                              QString::number(c.y())});
            }
        } else if (command == u"order") {
            QStringList line{QStringLiteral("order")};
            for (const auto &s : edit->Spreads)
                line << QString::number(numbers->value(static_cast<const TFBDoublePage *>(s.get()), -1));
            vgui::Report(line);
        }
    });
    window->resize(790, strip->minimumHeight());
    vgui::ShowAndReport(window, QStringLiteral("navigator"));
}
