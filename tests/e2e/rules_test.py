#!/usr/bin/env python3
"""Each kind of rule sends links of the browser's own world to its profile."""

import os
import pty
import select

from browser_case import HOME, LONG, PLAY, WORK, BrowserCase, main, wait_until


class Rules(BrowserCase):
    def test_url_rule_matches_anywhere_in_the_link_in_any_case(self):
        self.desktop.write_rules(("url", "TICKETS/4", "Work"))
        link = self.link("/tickets/42?x=y")
        self.assertIn('via rule #1 (url "TICKETS/4")\n', self.send(link).log)
        self.assert_fetched(link, WORK)

    def test_host_rule_matches_subdomains_and_no_longer_name(self):
        self.desktop.write_rules(("host", "work.example", "Work"))
        for host, profile in (("work.example", WORK), ("Wiki.Work.EXAMPLE", WORK),
                              ("homework.example", HOME), ("work.example.invalid", HOME)):
            link = self.link(f"/{host}", host)
            self.send(link)
            self.assert_fetched(self.link(f"/{host}", host.lower()), profile)

    def test_host_rule_sees_the_host_that_the_browser_visits(self):
        self.desktop.write_rules(("host", "work.example", "Work"))
        port = self.server.server_port
        for number, (text, host, profile) in enumerate((
                (r"http://evil.example:{}\@work.example{}", "evil.example", HOME),
                ("http://someone@work.example:{}{}", "work.example", WORK),
                ("http://work.example@evil.example:{}{}", "evil.example", HOME),
                ("http://wo\trk.exam\nple:{}{}", "work.example", WORK),
                ("http:/\\work.example:{}{}", "work.example", WORK),
                ("http:work.example:{}{}", "work.example", WORK))):
            with self.subTest(text):
                path = f"/visited-{number}"
                self.send(text.format(port, path))
                fetched = wait_until(
                    lambda: [hit for hit in self.server.hits if hit.path.endswith(path)], LONG, text)
                self.assertEqual({hit.host for hit in fetched}, {f"{host}:{port}"})
                self.assertEqual({hit.language for hit in fetched}, {profile.language})

    def test_first_matching_rule_wins(self):
        self.desktop.write_rules(("host", "nowhere.example", "Home"), ("url", "/", "Play"),
                                 ("host", "work.example", "Work"))
        link = self.link(host="work.example")
        self.assertIn("→ Play [Profile 2] via rule #2 ", self.send(link).log)
        self.assert_fetched(link, PLAY)

    def test_edited_rules_hold_for_the_next_link(self):
        for profile in (WORK, PLAY, WORK):
            self.desktop.write_rules(default=profile.name)
            link = self.link(f"/{profile.name}", f"{len(self.server.hits)}.example")
            self.send(link)
            self.assert_fetched(link, profile)

    def test_unreadable_rules_open_the_link_in_the_default_profile(self):
        self.desktop.rules_file.write_text("{ not json")
        link = self.link()
        self.assertRegex(self.send(link).log, r"\[ERROR\] cannot read \S+/rules.json: .*; "
                                              r"using built-in defaults\n")
        self.assert_fetched(link, HOME)


class AppRules(BrowserCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.chat = cls.desktop.add_application("Chat")
        cls.mail = cls.desktop.add_application("Mail")

    def test_sender_is_known_by_its_desktop_entry(self):
        for pattern in ("ORG.example.chat", "chat", str(self.chat)):
            self.desktop.write_rules(("app", pattern, "Work"))
            link = self.link(f"/{len(pattern)}")
            log = self.send(link, through=[self.chat]).log
            self.assertIn(" from Chat (org.example.Chat) → Work [Profile 1] via rule #1 (app ", log)
            self.assert_fetched(link, WORK)

    def test_other_sender_does_not_match(self):
        self.desktop.write_rules(("app", "org.example.Chat", "Work"))
        link = self.link()
        self.assertIn(" from Mail (org.example.Mail) → Home [Default] via default\n",
                      self.send(link, through=[self.mail]).log)
        self.assert_fetched(link, HOME)

    def test_shell_between_is_walked_past(self):
        self.desktop.write_rules(("app", "Chat", "Work"))
        link = self.link()
        self.send(link, through=[self.chat, "sh", "-c", '"$0" "$@"; exit $?'])
        self.assert_fetched(link, WORK)

    def test_nearest_of_two_applications_is_the_sender(self):
        self.desktop.write_rules(("app", "Chat", "Work"), ("app", "Mail", "Play"))
        link = self.link()
        self.send(link, through=[self.chat, self.mail])
        self.assert_fetched(link, PLAY)

    def test_shell_in_a_terminal_opens_in_the_default_profile(self):
        self.desktop.write_rules(("app", "Chat", "Work"), ("app", "Mail", "Work"))
        link, terminal, shell_side = self.link(), *pty.openpty()
        shell = self.desktop.processes.start(
            ["bash", "-c", '"$0" "$@"; exit $?', self.desktop.ferrivane, link],
            stdin=shell_side, stdout=shell_side, stderr=shell_side)
        os.close(shell_side)
        self.assertEqual(shell.wait(LONG), 0)
        # Nothing was written there, and nothing holds the terminal.
        self.assertTrue(select.select([terminal], [], [], LONG)[0], "the terminal is still held")
        self.assertRaises(OSError, os.read, terminal, 1)
        os.close(terminal)
        self.assert_fetched(link, HOME)


if __name__ == "__main__":
    main()
