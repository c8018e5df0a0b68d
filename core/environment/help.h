#pragma once
// The help command: web help from the product configuration, or the
// installed local pages in {help} (a generated redirect page passes a topic
// to the local start page), and loading local HTML pages into a viewer.

#include <QString>

class QTextDocument;

// Empty topic: the start page; "quickstart": the quick-start guide.
void ShowHelp(const QString &topic);
// The redirect page ({wtmp}/volumbra.html) written for a topic, as text.
QString HelpRedirectPageText(const QString &startPage, const QString &topic);
// True when the file lies inside the help folder (after resolving links).
bool IsInsideHelpFolder(const QString &fileName);

// Reads an ANSI HTML file, replaces "{root}" by {data}/lang and shows it;
// a missing file shows "<name> not found".
void LoadHtmlPage(QTextDocument *viewer, const QString &fileName);
// What LoadHtmlPage shows.
QString HtmlPageText(const QString &fileName);
