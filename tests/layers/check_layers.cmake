# Which folders each library of src/ can include from, looked up the way the compiler looks up
# `#include "folder/file.h"`: through the library's include folders, its own and those of the
# libraries it links. Run by CTest with -D<library>=<its include folders> for each library.
set(_samples
  models=models/day_page.h drawing=drawing/holiday_flag.h l10n=l10n/app_strings.h
  services=services/store/page_scan.h services_sync=services/sync/api_service.h
  services_exchange=services/exchange/ics_import.h services_print=services/print/day_sheet_layout.h
  providers=providers/day_notifier.h kit=kit/pill.h day=day/date_bar.h
  timeline=timeline/timeline_view.h week=week/week_view.h settings=settings/settings_screen.h
  search=search/search_screen.h print=print/range_print_flow.h screens=screens/day_screen.h
  main=main/my_app.h)
# library: the folders it may see; every other folder of the list above must stay out of sight.
# The services are seen by the controllers alone (and by main, the program's root): a view
# changes and reads the store, the server and files only through a controller. Printing's own
# sources see the print services, which lay out and paint sheets.
set(_services "services services_sync services_exchange services_print")
set(_views "models providers l10n kit drawing")
set(_sees
  "varnel_models:models"
  "varnel_drawing:drawing"
  "varnel_services:models drawing ${_services}"
  "varnel_providers:models drawing ${_services} providers"
  "varnel_kit:${_views}"
  "varnel_day:${_views} day"
  "varnel_timeline:${_views} timeline"
  "varnel_week:${_views} week"
  "varnel_settings:${_views} settings"
  "varnel_search:${_views} search"
  "varnel_print:${_views} print services_print"
  "varnel_screens:${_views} day timeline week screens")

set(_wrong 0)
foreach(_entry ${_sees})
  string(REPLACE ":" ";" _parts "${_entry}")
  list(GET _parts 0 _library)
  list(GET _parts 1 _allowed)
  string(REPLACE " " ";" _allowed "${_allowed}")
  if(NOT DEFINED ${_library})
    message(SEND_ERROR "no include folders given for ${_library}")
    continue()
  endif()
  foreach(_sample ${_samples})
    string(REPLACE "=" ";" _pair "${_sample}")
    list(GET _pair 0 _folder)
    list(GET _pair 1 _header)
    set(_found 0)
    foreach(_dir ${${_library}})
      if(EXISTS "${_dir}/${_header}")
        set(_found 1)
      endif()
    endforeach()
    list(FIND _allowed ${_folder} _at)
    if(_at GREATER -1 AND NOT _found)
      message("${_library} cannot include ${_header}, which it links")
      set(_wrong 1)
    elseif(_at EQUAL -1 AND _found)
      message("${_library} can include ${_header}: a layer above it, another feature, or a service seen past the controllers")
      set(_wrong 1)
    endif()
  endforeach()
endforeach()
if(_wrong)
  message(FATAL_ERROR "the libraries of src/ see folders they must not, or miss their own")
endif()
message("every library sees its own folder and the ones below it, no other feature, and no service past the controllers")
