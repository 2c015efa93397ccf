/*
 * Fills a plain struct with headings and two callbacks from one language's strings; the callbacks
 * keep copies of what they need, so the result does not refer back to the argument.
 */
#pragma once

#include "l10n/app_strings.h"
#include "models/holiday_law.h"
#include "services/print/print_texts.h"

// The texts of a printed day sheet in the strings' language.
inline PrintTexts printTextsOf(const AppStrings& s) {
    // The flag is the inverse of isJapanese: any other language asks for English holiday names.
    return PrintTexts{
        .formatDate = [s](QDate date) { return s.formatDate(date); },
        .holidayName = [english = !s.isJapanese](const QString& name) { return holidayNameIn(name, english); },
        .timelineHeading = s.printTimeline(),
        .notesHeading = s.printNotes(),
        .todoHeading = s.printTodo(),
        .noEntries = s.printNoEntries(),
        .noNotes = s.printNoNotes(),
        .noTodos = s.printNoTodos(),
        .personal = s.searchCategoryPrivate(),
        .business = s.searchCategoryBusiness(),
    };
}
