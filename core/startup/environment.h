#pragma once
// The process-wide environment that start-up sets up and shut-down
// releases: the two set-up passes, the installation integrity test and the
// values other parts read (project extension, direction, colours, ...).

#include <QRgb>
#include <QString>

#include <array>

QString ProjectExtension();
bool RightToLeftLayout();
// Set by start-up from the chosen language; tests set it directly.
void SetRightToLeftLayout(bool value);
bool SwapTools();
// color_image, color_text, color_dynobj, color_thumbcaption, color_textdraw.
const std::array<QRgb, 5> &GuiColors();
QString ImageFileExtensions();
QString ImageEditorExtensions();
// Registers "thumb" and "image" with the picture formats as JPEG, so that
// templates' previews and stored pictures load by their names (second pass).
void RegisterJpegAliasExtensions();

bool InitEnvironment(bool firstPass);
bool CheckInstallationIntegrity();
void AddIntegrityItemSize(const QString &item, quint32 &sum);
// The checksum text of a size sum: MD5 of its unsigned decimal text.
QString IntegrityChecksum(quint32 sum);
void ReleaseEnvironment();
