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
    paths = [os.path.join(os.fsencode(desk.files), name) for name in (b"a b", b"b\xff", b"line\nfeed")]
    for path in paths:
        with open(path, "wb") as file:
            file.write(b"123")
    outputs = []
    for look in ((OPEN, "--null"), ("Pictures", "--json", "--filter", "*.jpg;*b*")):
        program = desk.start("pick-files", "--title", *look, "--folder", desk.files, "--max-files", 3, "--max-bytes", 9)
        accept_all(look[0])
        ends(program, 0)
        outputs.append(program.out)
    assert sorted(os.fsencode(outputs[0]).split(b"\0")) == [b"", *paths]
    assert sorted(map(str, json.loads(outputs[1]))) == [f"{{'path': '{desk.files}/a b'}}", f"{{'path_hex': '{paths[1].hex()}'}}"]


def test_too_large_a_choice_is_refused_in_a_box(desk):
    """A limit ends it; more files than a block holds are asked for again."""
    for name in "12":
        (desk.home / name).write_text("123")
    folder = desk.files / ("x" * 200)
    folder.mkdir()
    for i in range(300):
        (folder / f"{i}").touch()
    for command, chooser, home in ((["pick-files", "--max-files", 1], PICK, desk.home), (["pick-files", "--max-bytes", 5], PICK, desk.home),
                                   (["download", "--to", desk.files], OPEN, folder), (["pick-files"], PICK, folder)):
        program = desk.start(*command, env={"HOME": str(home)})
        accept_all(chooser)
        close_box()
        if home is folder:
            accept(chooser, "Escape")
        ends(program, 1, "", "nothing was chosen" if home is folder else "the choice is over a limit")


def test_a_message_stays_until_it_is_closed(desk):
    for ending in ("Return", "Escape", None):
        program = desk.start("message", "A title", "5 < 6 & <b>no markup", b"\xff".decode(errors="surrogateescape"))
        face("A title")
        assert program.running()
        if ending:
            accept("A title", ending)
        else:
            program.signal(signal.SIGINT)
        ends(program, *((0, "") if ending else (1, "", "interrupted")))


def test_without_a_display_every_command_says_so(desk):
    (desk.files / "1").write_text("1")
    for command in (["download", "--to", desk.files], ["upload", desk.files / "1"], ["pick-files"], ["message", "a", "b"]):
        ends(desk.start(*command, env={"DISPLAY": None}), 2, "",
             "no display: the dialogs cannot be shown (is DISPLAY set?)")


def test_every_catalog_has_the_texts_of_the_boxes():
    header = re.sub(r'"?\s*\\\n\s*"', "", (ROOT / "tools/yraft-host/Texts.h").read_text())
    english = dict(re.findall(r'4, (\d+),\s*"?(.*?)"\)', header))
    for catalog in (ROOT / "common/libs/kvolocalise/catalogs").glob("*.msg"):
        texts = dict(re.findall('^(\\d+) "(.*)"$', catalog.read_text().split("$set 4")[1], re.M))
        for number, text in english.items():
            assert sorted(re.findall("%.", texts.pop(number))) == sorted(re.findall("%.", text)), (catalog, text)
        assert not texts


@pytest.mark.parametrize("words, what", [
    (["download", "--to", "/tmp", "--rate", "0"], "--rate takes a number from 1"),
    (["upload", "--rate", "16777216T", "x"], "--rate takes a number from 1"),
    (["upload", "--to", "sftp://user:secret@host/", "/etc/hosts"], "a URL holds no password"),
    (["download", "--to", "/dev/null"], "/dev/null: Not a directory"),
    (["upload", ""], "a FILE has no name"),
    (["pick-files", "--max-files", "65536"], "--max-files takes a number from 1 to 65535"),
    (["message", "title", "x" * 65524], "longer than")])
def test_wrong_usage_is_named(desk, words, what):
    program = desk.start(*words)
    assert program.wait() == 2 and what in program.err


def test_outputs_that_take_nothing_are_no_success_and_no_crash(run):
    assert run("/bin/sh", "-c", 'exec "$0" --help >/dev/full', HOST).status == 2
    assert run("/bin/sh", "-c", 'exec "$0" upload /nowhere >&- 2>&-', HOST).status == 1
