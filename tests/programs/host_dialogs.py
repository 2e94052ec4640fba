"""What yraft-host asks, prints and refuses, besides its transfers."""

import json
import os
import re
import signal

from conftest import ROOT
from screen import *


def test_what_was_chosen_is_printed_for_people_and_for_scripts(desk):
    program = desk.start("pick-directory")
    accept_folder("Upload To")
    ends(program, 0, f"{desk.home}\n")
    names = [b"a b", b"line\nfeed", b"b\xff"]
    paths = {os.path.join(os.fsencode(desk.home), name) for name in names}
    for path in paths:
        with open(path, "wb") as file:
            file.write(b"123")

    def output(form):
        program = desk.start("pick-files", "--max-files", 3, "--max-bytes", 9, form)
        accept_all(PICK)
        ends(program, 0)
        return os.fsencode(program.out)

    assert set(output("--null").split(b"\0")) == {*paths, b""}
    members = {tuple(entry.items())[0] for entry in json.loads(output("--json"))}
    assert members == {("path_hex", path.hex()) if b"\xff" in path else ("path", path.decode()) for path in paths}


def test_a_chooser_looks_as_it_was_asked_for(desk):
    for name in ("1.png", "2.txt"):
        (desk.files / name).touch()
    program = desk.start("pick-files", "--title", "Pictures", "--folder", desk.files, "--filter", "*.jpg;*.png")
    accept_all("Pictures")
    ends(program, 0, f"{desk.files}/1.png\n")


def test_a_choice_over_a_limit_is_refused_in_a_box(desk):
    for name in "12":
        (desk.home / name).write_text("123")
    for limit in (("--max-files", 1), ("--max-bytes", 5)):
        program = desk.start("pick-files", *limit)
        accept_all(PICK)
        close_box()
        ends(program, 1, "", "the choice is over a limit")


def test_more_files_than_a_block_holds_are_refused_and_asked_for_again(desk):
    folder = desk.home / ("x" * 200)
    folder.mkdir()
    for i in range(300):
        (folder / f"{i}").touch()
    for command, chooser in ((["download", "--to", desk.files], OPEN), (["pick-files"], PICK)):
        program = desk.start(*command, env={"HOME": str(folder)})
        accept_all(chooser)
        close_box()
        accept(chooser, "Escape")
        ends(program, 1, "", "nothing was chosen")


def test_a_message_stays_until_it_is_closed(desk):
    for ending in ("Return", "Escape", signal.SIGINT):
        program = desk.start("message", "A title", "5 < 6 & <b>no markup", b"\xff".decode(errors="surrogateescape"))
        face("A title")
        assert program.running()
        if ending is signal.SIGINT:
            program.signal(ending)
            ends(program, 1, "", "interrupted")
        else:
            accept("A title", ending)
            ends(program, 0, "")


def test_without_a_display_every_command_says_so(desk):
    (desk.files / "1").write_text("1")
    for command in (["download", "--to", desk.files], ["upload", desk.files / "1"], ["pick-files"],
                    ["pick-directory"], ["message", "a", "b"]):
        ends(desk.start(*command, env={"DISPLAY": None}), 2, "",
             "no display: the dialogs cannot be shown (is DISPLAY set?)")


def test_every_catalog_has_the_texts_of_the_boxes():
    header = re.sub(r'"?\s*\\\n\s*"', "", (ROOT / "tools/yraft-host/Texts.h").read_text())
    english = dict(re.findall(r'4, (\d+),\s*"?(.*?)"\)', header))
    for catalog in (ROOT / "common/libs/kvolocalise/catalogs").glob("*.msg"):
        texts = dict(re.findall('^(\\d+) "(.*)"$', catalog.read_text().split("$set 4")[1], re.M))
        assert catalog.stem != "en" or texts == english
        assert {number: sorted(re.findall("%.", text)) for number, text in texts.items()} == {
            number: sorted(re.findall("%.", text)) for number, text in english.items()}, catalog


USAGE = [
    ([], "a command is missing"),
    (["download"], "--to is required"),
    (["download", "--to", "/tmp", "--rate", "0"], "--rate takes a number from 1"),
    (["upload", "--rate", "16777216T", "x"], "--rate takes a number from 1"),
    (["upload", "--to", "sftp://user:secret@host/", "/etc/hosts"], "a URL holds no password"),
    (["download", "--to", "/nowhere"], "/nowhere: No such file or directory"),
    (["download", "--to", "/dev/null"], "/dev/null: Not a directory"),
    (["upload", ""], "a FILE has no name"),
    (["pick-files", "--max-files", "65536"], "--max-files takes a number from 1 to 65535"),
    (["pick-files", "--max-bytes", "-1"], "--max-bytes takes a number"),
    (["pick-files", "-0", "--json"], "--null excludes --json"),
    (["message", "title", "x" * 65524], "longer than"),
]


def test_wrong_usage_is_named(desk, start):
    for words, what in USAGE:
        program = desk.start(*words)
        assert (program.wait(), what in program.err) == (2, True), (what, program.err)
    assert desk.start("upload", "/nowhere").wait() == 1
    full = start("/bin/sh", "-c", 'exec "$0" --help >/dev/full', HOST)
    assert full.wait() == 2
    closed = start("/bin/sh", "-c", 'exec "$0" upload /nowhere >&- 2>&-', HOST)
    assert closed.wait() == 1
