#pragma once

#include "models/date_time.h"
#include "models/day_page.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// What a search result shows of a day: its key and the parts of the page its one-line
// summary is made of, without the rest of the page.
struct SearchHit {
    static constexpr int kNotesHeadLength = 60;  // characters of the notes shown
    static constexpr int kItemsShown = 3;        // cards and to-dos shown

    struct Card {
        // The start's date-time text as stored; read only when the summary is shown.
        std::optional<QString> start;
        QString title;
        // Starts are compared as the instants they read as.
        bool operator==(const Card& other) const;
    };

    QString date;       // the page's day key
    QString notesHead;  // the trimmed notes, cut after kNotesHeadLength characters with "…"
    QList<Card> cards;  // the first kItemsShown timeline entries
    QStringList todos;  // the texts of the first kItemsShown to-dos
    QList<bool> todosDone;  // whether each of those is done
    // The matched field's text around its first match (at most kContextBefore characters
    // before it and kContextAfter after it, cut ends marked with "…"); empty when the hit was
    // made without a query.
    QString matchContext;

    // The hit of a whole page.
    static SearchHit of(const DayPage& page);
    // The trimmed notes, or their first kNotesHeadLength characters (a surrogate pair counts
    // as one) followed by "…".
    static QString notesHeadOf(const QString& notes);
    static constexpr int kContextBefore = 24;
    static constexpr int kContextAfter = 60;
    // text around the first case-insensitive occurrence of needle, on one line.
    static QString contextAround(const QString& text, const QString& needle);

    bool operator==(const SearchHit&) const = default;
};

// Hits of one search, newest day first. When the search stopped at its limit, continueBefore
// holds the stored key of the last day it read: the rest lies strictly before it.
struct SearchBatch {
    QList<SearchHit> hits;
    std::optional<QByteArray> continueBefore;

    bool operator==(const SearchBatch&) const = default;
};
