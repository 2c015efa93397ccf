#pragma once

#include "models/day_page.h"

#include <QList>
#include <QString>
#include <QStringList>

// Realistic day pages for tests and benchmarks, deterministic from their seed: notes of
// about 300 characters mixing Japanese and English, 4 timeline cards with notes, 5 to-dos.
DayPage makeRealisticPage(const QString& dateKey, quint32 seed);

// `days` consecutive days from firstKey, page i made with seed + i.
QList<DayPage> makeTenYears(const QString& firstKey = QStringLiteral("2015-01-01"), quint32 seed = 1,
                            int days = 3650);

// Writes `word` into every everyNth page starting at index `offset` (1 % of the days with
// the defaults), rotating through the notes, card titles, card notes and to-do texts, and
// returns the day keys of the planted pages. The fixture's own vocabulary never contains
// the words used as needles here ("zyxquartz", "蛍石").
QStringList plantNeedle(QList<DayPage>& pages, const QString& word, int everyNth = 100, int offset = 0);
