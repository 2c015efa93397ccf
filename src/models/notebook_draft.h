#pragma once

#include "models/notebook_profile.h"

#include <QList>
#include <QString>
#include <optional>

// The editable form of a notebook in the notebook dialog: its fields as typed, the section
// order with the shown ones, and the rules that turn it into a NotebookProfile.
struct NotebookDraft {
    static constexpr int kMaxKeyLength = 64;
    static constexpr int kMinKeyLength = 4;
    static const QList<QString>& palette();

    enum class DbNameError { none, empty, duplicate };
    enum class KeyError { none, empty, tooShort, tooLong, notPrintable };

    std::optional<NotebookProfile> existing;  // none for a new notebook
    QString label;
    QString serverUrl;
    QString dbName;
    QString apiKey;
    QString encryptionKey;
    bool isKeyLocked = false;
    QString colorHex = QStringLiteral("#2D4B3E");
    bool isDeleteProtected = false;
    bool isLocal = true;
    QList<DaySectionType> allSectionsOrder = DaySectionTypes::defaults();
    QList<DaySectionType> selectedSections = DaySectionTypes::defaults();  // a set; order unused

    // A new notebook's colour is the first of the palette no other notebook has (the least
    // used one once all are taken), so notebooks can be told apart by their colour.
    static NotebookDraft forNew(const QList<NotebookProfile>& others = {});
    static QString unusedColor(const QList<NotebookProfile>& others);
    // The encryption key field shows the access key when the notebook has no own key.
    static NotebookDraft forExisting(const NotebookProfile& notebook);

    // False, changing nothing, when unchecking the only shown section.
    bool setSectionShown(DaySectionType section, bool shown);
    // Moves the section at `from` to index `to` of the order.
    void moveSection(int from, int to);

    struct Result {
        std::optional<NotebookProfile> profile;  // set when the draft was saved
        DbNameError dbNameError = DbNameError::none;
        KeyError keyError = KeyError::none;
    };
    // An empty (trimmed) name gives neither a notebook nor an error. newUuid makes ids.
    Result save(const QList<NotebookProfile>& allNotebooks, QString (*newUuid)() = nullptr) const;

    static KeyError checkEncryptionKey(const QString& trimmedKey);
    // After an edit: the active server notebook kept its journal id and changed its server or
    // a key, so it has to be downloaded again under the new settings.
    static bool needsFullDownload(const NotebookProfile& before, const NotebookProfile& after, const QString& activeId);
};
