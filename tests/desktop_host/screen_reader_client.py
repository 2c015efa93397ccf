"""The day page as a screen reader meets it on the accessibility bus (AT-SPI).

    screen_reader_client.py edit <ja|en>   on a new page: names of every button and text
                                           field, the notes read and edited, two to-dos
                                           added through the add field, one ticked and
                                           one edited through its dialog
    screen_reader_client.py read <ja|en>   after a restart: the same names in the other
                                           language, and the notes and to-dos as left

Prints one line per finding and "FAIL: ..." before exiting 1; waits for conditions, never
for a fixed time.
"""
import sys
import time
import warnings

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

warnings.simplefilter("ignore", DeprecationWarning)

NAMES = {
    "ja": {"notes": "メモ", "add": "やることを追加", "personal": "個人", "edit": "ToDoの編集",
           "enter": "やることを入力", "save": "保存"},
    "en": {"notes": "Notes", "add": "Add a to-do", "personal": "Personal", "edit": "Edit To-Do",
           "enter": "Enter to-do", "save": "Save"},
}
NOTES_TYPED = "Call the dentist at 9"
NOTES_PREFIX = "歯医者 — "
NOTES_FINAL = NOTES_PREFIX + "Call the dentist at 10:30"
TODOS = ["Buy milk 牛乳", "Water the plants"]
EDITED = "Water the plants 水やり"
EXPECTED_TODOS = [(TODOS[0], True), (EDITED, False)]  # the first one ticked, the second edited

BUTTON_ROLES = {Atspi.Role.PUSH_BUTTON, Atspi.Role.TOGGLE_BUTTON, Atspi.Role.CHECK_BOX, Atspi.Role.RADIO_BUTTON}
TEXT_ROLES = {Atspi.Role.TEXT, Atspi.Role.ENTRY, Atspi.Role.PASSWORD_TEXT}
TIMEOUT = 10.0


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


def wait_for(condition, what, timeout=TIMEOUT):
    """Polls condition() until it returns something true; returns that."""
    end = time.monotonic() + timeout
    while True:
        result = condition()
        if result:
            return result
        if time.monotonic() > end:
            fail("timed out waiting for " + what)
        time.sleep(0.05)


def states(node):
    return node.get_state_set()


def showing(node):
    return states(node).contains(Atspi.StateType.SHOWING)


def checked(node):
    return states(node).contains(Atspi.StateType.CHECKED)


def children(node):
    result = []
    for i in range(node.get_child_count()):
        child = node.get_child_at_index(i)
        if child is not None:
            result.append(child)
    return result


def walk(node):
    yield node
    for child in children(node):
        yield from walk(child)


def text_of(node):
    return Atspi.Text.get_text(node, 0, -1)


def action_names(node):
    if node.get_action_iface() is None:
        return []
    return [Atspi.Action.get_action_name(node, i) for i in range(Atspi.Action.get_n_actions(node))]


def do_action(node, name):
    names = action_names(node)
    if name not in names:
        fail(f"'{node.get_name()}' ({node.get_role_name()}) offers no {name} action, only {names}")
    if not Atspi.Action.do_action(node, names.index(name)):
        fail(f"the {name} action of '{node.get_name()}' was refused")


def insert(node, position, text):
    # Qt's bridge cuts the inserted text to `length` characters (libatspi documents bytes;
    # a byte count of non-ASCII text would insert junk after it).
    Atspi.EditableText.insert_text(node, position, text, len(text))


def find_window():
    def window():
        desktop = Atspi.get_desktop(0)
        for app in children(desktop):
            if app.get_name() != "varnel":
                continue
            app.clear_cache()
            for frame in children(app):
                if frame.get_role() == Atspi.Role.FRAME and frame.get_name() == "VARNEL" and showing(frame):
                    return frame
        return None

    return wait_for(window, "the VARNEL window on the accessibility bus", timeout=20)


def fresh(window):
    """The window's nodes as they are now (the bridge's cache dropped first)."""
    window.clear_cache()
    return list(walk(window))


def named(window, role, name):
    for node in fresh(window):
        if node.get_role() == role and node.get_name() == name and showing(node):
            return node
    return None


def shown_dialog(window):
    app = window.get_parent()
    app.clear_cache()
    for node in children(app):
        if node.get_role() == Atspi.Role.DIALOG and showing(node):
            return node
    return None


def check_names(window):
    """Every shown button says what it does, including what its tooltip says, and every shown
    text field is named after its hint or the heading beside it."""
    problems = []
    buttons = fields = 0
    for node in fresh(window):
        role = node.get_role()
        if role not in BUTTON_ROLES and role not in TEXT_ROLES or not showing(node):
            continue
        name, tooltip = node.get_name(), node.get_description()
        where = f"{node.get_role_name()} under '{node.get_parent().get_name()}'"
        if role in BUTTON_ROLES:
            buttons += 1
            if not name:
                problems.append(f"a {where} has no name (tooltip '{tooltip}')")
            elif tooltip and tooltip not in name:
                problems.append(f"button '{name}' does not say its tooltip '{tooltip}'")
        elif states(node).contains(Atspi.StateType.EDITABLE):
            fields += 1
            headings = [n.get_name() for n in children(node.get_parent()) if n.get_role() == Atspi.Role.LABEL]
            if not name or (name != tooltip and name not in headings):
                problems.append(f"text field named '{name}' matches neither its hint '{tooltip}' nor a heading {headings}")
    if problems:
        fail("; ".join(problems))
    print(f"{buttons} buttons and {fields} text fields named")


def todo_items(section, names):
    """The to-do rows in their order: (text, ticked). Each row has its check box, a text a
    screen reader can read and the category chip, all with the row's text or category; the
    rows are read before the add field, as they are shown."""
    order = [n.get_role() for n in children(section)]
    if Atspi.Role.TEXT in order and any(r == Atspi.Role.FILLER for r in order[order.index(Atspi.Role.TEXT):]):
        fail(f"the to-do rows are read after the add field: {[Atspi.role_get_name(r) for r in order]}")
    items = []
    for box in walk(section):
        if box.get_role() != Atspi.Role.CHECK_BOX:
            continue
        row = children(box.get_parent())
        texts = [n for n in row if n.get_role() == Atspi.Role.LABEL and n.get_name() == box.get_name()]
        chips = [n for n in row if n.get_role() == Atspi.Role.PUSH_BUTTON and names["personal"] in n.get_name()]
        if not texts or not chips:
            fail(f"the row of '{box.get_name()}' lacks its text label or category chip: "
                 + str([(n.get_role_name(), n.get_name()) for n in row]))
        items.append((box.get_name(), checked(box)))
    return items


def wait_items(window, field_name, expected, names):
    def ready():
        section = named(window, Atspi.Role.TEXT, field_name)
        return section is not None and todo_items(section.get_parent(), names) == expected

    wait_for(ready, f"the to-do list to read {expected}")


def edit(language):
    names = NAMES[language]
    window = find_window()
    check_names(window)

    notes = wait_for(lambda: named(window, Atspi.Role.TEXT, names["notes"]), "the notes field by its name")
    if text_of(notes) != "":
        fail(f"a new page's notes read '{text_of(notes)}'")
    # Typed in, put in front, and the time corrected: the field's own text after each step.
    insert(notes, 0, NOTES_TYPED)
    wait_for(lambda: text_of(notes) == NOTES_TYPED, "the notes to read what was inserted")
    insert(notes, 0, NOTES_PREFIX)
    end = len(NOTES_PREFIX + NOTES_TYPED)
    Atspi.EditableText.delete_text(notes, end - 1, end)
    insert(notes, end - 1, "10:30")
    wait_for(lambda: text_of(notes) == NOTES_FINAL, f"the notes to read '{NOTES_FINAL}' (read '{text_of(notes)}')")
    print(f"notes read and edited: '{text_of(notes)}'")

    field = named(window, Atspi.Role.TEXT, names["add"])
    if field is None:
        fail(f"no text field named '{names['add']}'")
    add = [n for n in children(field) if n.get_role() == Atspi.Role.PUSH_BUTTON and n.get_name() == names["add"]]
    if not add:
        fail(f"the add field has no button named '{names['add']}'")
    for count, todo in enumerate(TODOS, start=1):
        Atspi.EditableText.set_text_contents(field, "  " + todo + " ")
        do_action(add[0], "Press")
        wait_items(window, names["add"], [(t, False) for t in TODOS[:count]], names)
        if text_of(field) != "":
            fail(f"the add field still reads '{text_of(field)}' after adding")
    print(f"to-dos added: {TODOS}")

    section = field.get_parent()
    box = [n for n in walk(section) if n.get_role() == Atspi.Role.CHECK_BOX and n.get_name() == TODOS[0]][0]
    do_action(box, "Toggle")
    wait_items(window, names["add"], [(TODOS[0], True), (TODOS[1], False)], names)
    print(f"to-do ticked through its Toggle action: '{TODOS[0]}'")

    # The second one edited through its text's Edit action and the dialog that opens.
    text = [n for n in walk(section) if n.get_role() == Atspi.Role.LABEL and n.get_name() == TODOS[1]][0]
    do_action(text, names["edit"])
    dialog = wait_for(lambda: shown_dialog(window), "the edit dialog")
    check_names(dialog)
    editor = wait_for(lambda: named(dialog, Atspi.Role.TEXT, names["enter"]), "the edit dialog's field by its name")
    if text_of(editor) != TODOS[1]:
        fail(f"the edit dialog's field reads '{text_of(editor)}'")
    Atspi.EditableText.set_text_contents(editor, EDITED)
    save = named(dialog, Atspi.Role.PUSH_BUTTON, names["save"])
    if save is None:
        fail(f"the edit dialog has no button named '{names['save']}'")
    do_action(save, "Press")
    wait_items(window, names["add"], EXPECTED_TODOS, names)
    print(f"to-do edited through its Edit action: {EXPECTED_TODOS}")


def read(language):
    names = NAMES[language]
    window = find_window()
    check_names(window)
    notes = wait_for(lambda: named(window, Atspi.Role.TEXT, names["notes"]), "the notes field by its name")
    wait_for(lambda: text_of(notes) == NOTES_FINAL,
             f"the notes to read '{NOTES_FINAL}' after the restart (read '{text_of(notes)}')")
    wait_items(window, names["add"], EXPECTED_TODOS, names)
    print(f"after the restart: notes '{NOTES_FINAL}', to-dos {EXPECTED_TODOS}")


if __name__ == "__main__":
    if len(sys.argv) != 3 or sys.argv[1] not in ("edit", "read") or sys.argv[2] not in NAMES:
        fail("usage: screen_reader_client.py edit|read ja|en")
    (edit if sys.argv[1] == "edit" else read)(sys.argv[2])
