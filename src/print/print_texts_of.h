/*
 * Gathers the localized words of a printed sheet into one value, which the print jobs pass to the
 * layout.
 */
#pragma once

#include "l10n/app_strings.h"
#include "services/print/print_texts.h"

// The texts of a printed day sheet in the strings' language.
inline PrintTexts printTextsOf(const AppStrings& s) {
    // The date formatter holds its own copy of the strings, so it keeps working after a temporary
    // such as AppStrings::of() is gone.
    return PrintTexts{
        .formatDate = [s](QDate date) { return s.formatDate(date); },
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
