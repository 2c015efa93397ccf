/*
 * Holds the editable state of a notebook's settings and turns it into a NotebookProfile. A draft
 * starts from forNew or forExisting, is changed through its fields, setSectionShown and
 * moveSection, and ends in save, which checks it and returns either a profile or the errors found.
 * save changes neither the draft nor the list of notebooks. needsFullDownload then compares the
 * profiles before and after an edit.
 */
#include "models/notebook_draft.h"

#include <QUuid>

#include <algorithm>

namespace {

QString uuidV4() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

}  // namespace

const QList<QString>& NotebookDraft::palette() {
    static const QList<QString> colours{"#2D4B3E", "#2B5B84", "#8E44AD", "#C0392B",
                                        "#D68910", "#16796F", "#6D4C41", "#5B6470"};
    return colours;
}

NotebookDraft NotebookDraft::forNew(const QList<NotebookProfile>& others) {
    NotebookDraft d;
    d.colorHex = unusedColor(others);
    return d;
}

QString NotebookDraft::unusedColor(const QList<NotebookProfile>& others) {
    const QList<QString>& colours = palette();
    QString best = colours.first();
    // -1 means nothing counted yet. The strict comparison below keeps the earlier colour on a tie:
    // with one notebook in the first colour the second is chosen, and once all eight are used
    // equally often the first comes round again.
    qsizetype fewest = -1;
    for (const QString& hex : colours) {
        const qsizetype uses = std::count_if(others.begin(), others.end(), [&](const NotebookProfile& n) {
            return n.colorHex.compare(hex, Qt::CaseInsensitive) == 0;
        });
        if (fewest < 0 || uses < fewest) {
            best = hex;
            fewest = uses;
        }
    }
    return best;
}

NotebookDraft NotebookDraft::forExisting(const NotebookProfile& notebook) {
    NotebookDraft d;
    d.existing = notebook;
    d.label = notebook.label;
    d.serverUrl = notebook.serverUrl;
    d.dbName = notebook.dbName;
    d.apiKey = notebook.apiKey;
    // Without an encryption key of its own the notebook starts with its API key in this field,
    // unlocked; save checks and stores whatever the field then holds.
    d.encryptionKey = notebook.encryptionKey.isEmpty() ? notebook.apiKey : notebook.encryptionKey;
    d.isKeyLocked = !notebook.encryptionKey.isEmpty();
    d.colorHex = notebook.colorHex;
    d.isDeleteProtected = notebook.isDeleteProtected;
    d.isLocal = notebook.isLocal;
    const QList<DaySectionType> active =
        notebook.activeSections.isEmpty() ? DaySectionTypes::defaults() : notebook.activeSections;
    d.allSectionsOrder.clear();
    // Active sections come first in their stored order, then the remaining defaults, so hidden
    // sections also have a place in the list. Duplicates are dropped.
    for (DaySectionType s : active) {
        if (!d.allSectionsOrder.contains(s)) d.allSectionsOrder.append(s);
    }
    for (DaySectionType s : DaySectionTypes::defaults()) {
        if (!d.allSectionsOrder.contains(s)) d.allSectionsOrder.append(s);
    }
    d.selectedSections.clear();
    for (DaySectionType s : active) {
        if (!d.selectedSections.contains(s)) d.selectedSections.append(s);
    }
    return d;
}

bool NotebookDraft::setSectionShown(DaySectionType section, bool shown) {
    if (!shown) {
        // The last shown section cannot be hidden, which keeps the selection from becoming empty
        // here. Hiding a section that is already hidden changes nothing and returns true.
        if (selectedSections.size() <= 1 && selectedSections.contains(section)) return false;
        selectedSections.removeAll(section);
    } else if (!selectedSections.contains(section)) {
        selectedSections.append(section);
    }
    return true;
}

void NotebookDraft::moveSection(int from, int to) {
    // This check must precede the clamp: for an empty list it returns before the upper bound would
    // become -1. With five sections, a target of 9 becomes 4.
    if (from < 0 || from >= allSectionsOrder.size()) return;
    to = std::clamp(to, 0, int(allSectionsOrder.size()) - 1);
    allSectionsOrder.move(from, to);
}

NotebookDraft::KeyError NotebookDraft::checkEncryptionKey(const QString& key) {
    if (key.isEmpty()) return KeyError::empty;
    if (key.size() < kMinKeyLength) return KeyError::tooShort;
    if (key.size() > kMaxKeyLength) return KeyError::tooLong;
    for (QChar c : key) {
        // Accepts 0x21 to 0x7E, so a space (0x20) inside the key is refused; save trims the outer
        // ones before calling this. Length is tested first, so a short key with a bad character
        // reports tooShort.
        if (c.unicode() < 0x21 || c.unicode() > 0x7E) return KeyError::notPrintable;
    }
    return KeyError::none;
}

NotebookDraft::Result NotebookDraft::save(const QList<NotebookProfile>& allNotebooks, QString (*newUuid)()) const {
    // A caller can pass its own generator to get predictable ids; null selects random UUIDs.
    if (!newUuid) newUuid = uuidV4;
    Result result;
    const QString name = label.trimmed();
    // A blank label ends the save before a profile or either error is set.
    if (name.isEmpty()) return result;

    QList<DaySectionType> sections;
    // The order comes from allSectionsOrder and selectedSections merely filters it, so the order
    // in which sections were switched on has no effect.
    for (DaySectionType s : allSectionsOrder) {
        if (selectedSections.contains(s)) sections.append(s);
    }

    NotebookProfile p;
    p.label = name;
    p.colorHex = colorHex;
    p.isDeleteProtected = isDeleteProtected;
    p.activeSections = sections;
    if (isLocal) {
        p.id = existing ? existing->id : newUuid();
        // A new local notebook draws a second UUID for its database name, "local_" plus eight hex
        // digits; an existing one keeps its name. Server address and keys are not copied from the
        // draft.
        p.dbName = existing ? existing->dbName : QStringLiteral("local_") + newUuid().left(8);
        p.isLocal = true;
        result.profile = p;
        return result;
    }

    const QString journal = dbName.trimmed();
    const QString key = encryptionKey.trimmed();
    if (journal.isEmpty()) {
        result.dbNameError = DbNameError::empty;
    } else {
        for (const auto& other : allNotebooks) {
            // The notebook being edited is skipped, or keeping its own name would count as a
            // duplicate. Case is ignored: "Diary" clashes with "diary".
            if (existing && other.id == existing->id) continue;
            if (other.dbName.compare(journal, Qt::CaseInsensitive) == 0) {
                result.dbNameError = DbNameError::duplicate;
                break;
            }
        }
    }
    result.keyError = checkEncryptionKey(key);
    // Tested after both checks, so one attempt can report a name error and a key error together.
    if (result.dbNameError != DbNameError::none || result.keyError != KeyError::none) return result;

    p.id = existing ? existing->id : newUuid();
    p.serverUrl = serverUrl.trimmed();
    p.dbName = journal;
    p.apiKey = apiKey.trimmed();
    p.encryptionKey = key;
    p.isLocal = false;
    result.profile = p;
    return result;
}

bool NotebookDraft::needsFullDownload(const NotebookProfile& before, const NotebookProfile& after,
                                      const QString& activeId) {
    // True when the active server notebook keeps its database name but its address, API key or
    // encryption key changed. The comparison is exact, so a change of letter case counts; a new
    // label or colour does not.
    return after.id == activeId && !after.isLocal && !after.serverUrl.isEmpty() && before.dbName == after.dbName &&
           (before.serverUrl != after.serverUrl || before.apiKey != after.apiKey ||
            before.encryptionKey != after.encryptionKey);
}
