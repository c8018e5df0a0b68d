#pragma once
// Projects and templates written by earlier versions, brought up to the
// present form on their INI text before the editor reads them.
//
// The product configuration's [compatibility] section drives the first
// step: "formatmapping" ("old,new;old,new;...") maps the project's format
// number, and its list rows ("key;search;replacement") rewrite keys of the
// background, picture and text elements. Archives of versions 2 and 3 then
// get their pictures' old masks and frames turned into layout effects of
// "{effect}/mask.lib" and "{effect}/frame.lib"; template descriptors below
// version 3 get their keys renamed.
//
// Errors that end the work raise EZuError with a translated message; the
// file then stays as it was.

#include <QString>

// The format mapping and the replacement rows, applied to the project index.
void ApplyFormatMapping(const QString &ProjectIndexFile);

// Converts the elements of a version 2 or 3 project index ({home} holds
// its files): backgrounds become solid colours or pictures, old picture
// masks and frames become library effects. True when the load may go on.
bool ConvertLegacyEffects(const QString &ProjectIndexFile);

// "{home}/data/prices.dat" in the older scrambled form rewritten as a
// "CRYP" file; a file already in that form, or in no form we know, stays.
void ReencodePriceFile();

// A template descriptor (".data") below version 3 brought to version 3.
void UpgradeTemplateDescriptor(const QString &TemplateFile);
