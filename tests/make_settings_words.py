#!/usr/bin/python3
"""The free words of the template table's rule columns, as tools/make_settings.py reads them."""
import pathlib
import sys
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "tools"))
import make_settings as m  # noqa: E402


class RuleWords(unittest.TestCase):
    def cases(self, word, table):
        for cell, expected in table:
            with self.subTest(cell=cell):
                self.assertEqual(word(cell), expected)

    def test_background_edit(self):
        self.cases(m.background_edit_word, [
            ("refused (no retouching/editing per source)", "refused"),
            ("Refused (true image, not altered)", "refused"),
            ("allowed", "allowed"),
            ("unstated", None),
            ("", None),
            ("edits are refused", None),  # not at the start: not read as a rule
        ])

    def test_glasses(self):
        self.cases(m.glasses_word, [
            ("forbidden", "forbidden"),
            ("forbidden (signed doctor statement for medical exceptions)", "forbidden"),
            ("allowed without glare or reflection; no sunglasses or tinted glasses", "no glare"),
            ("frames across the eyes and flash reflection refused", "no glare"),
            ("DVA advises removing them; no glare", "no glare"),
            ("discouraged; no reflection, thick frames or shadows", "no glare"),
            ("tinted/sunglasses forbidden (clear glasses not stated)", None),
            ("no sunglasses (clear glasses not stated)", None),
            ("allowed, eyes open and visible", None),
            ("unstated", None),
        ])

    def test_expression(self):
        self.cases(m.expression_word, [
            ("neutral", "neutral"),
            ("neutral, mouth closed", "neutral"),
            ("plain expression, mouth closed, eyes open", "neutral"),
            ("neutral, neither frowning nor smiling, mouth closed", "neutral"),
            ("full face, non-smiling", "neutral"),
            ("natural look, no smiling, grinning or frowning", "neutral"),
            ("mouth closed, no smile", "neutral"),
            ("neutral facial expression or natural smile, both eyes open", "smile"),
            ("natural; smile without teeth allowed", "smile"),
            ("friendly/neutral, mouth closed", None),
            ("natural expression, mouth closed", None),
            ("eyes open; open mouth showing teeth or laughing refused", None),
            ("unstated", None),
        ])

    def test_head_cover(self):
        self.cases(m.head_cover_word, [
            ("forbidden except religious/medical", "religious"),
            ("bare head unless religious headdress; face visible", "religious"),
            ("religious head cover allowed in plain colour", "religious"),
            ("forbidden (exceptions not stated)", "forbidden"),
            ("no head dress", "forbidden"),
            ("hats discouraged", None),
            ("unstated", None),
        ])

    def test_rules_come_with_their_source(self):
        row = {"glasses": "forbidden", "expression": "unstated", "rules_source": "https://example.org/rules"}
        self.assertEqual(m.rule_keys(row, "X"), {"Glasses": "forbidden", "Rules_Source": "https://example.org/rules"})
        self.assertEqual(m.rule_keys({"glasses": "unstated", "rules_source": "https://example.org"}, "X"), {})
        with self.assertRaises(m.TableError):
            m.rule_keys({"head_cover": "no head dress", "rules_source": " "}, "X")

    def test_the_certainty_ends_the_first_line(self):
        row = {"name": "X", "note": "A passport; plain white background; [UNCONFIRMED: a guide]; sheet 4x6",
               "pixels": "", "max_kb": "", "source_url": "https://example.org", "width_mm": "35", "height_mm": "45"}
        self.assertEqual(m.make_note(row, False).split("\\n"),
                         ["A passport [UNCONFIRMED]", "Plain white background", "Source: https://example.org"])


if __name__ == "__main__":
    unittest.main()
