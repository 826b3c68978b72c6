#!/usr/bin/env python3
"""The house rules of scripts/check-includes, on small trees made for each case."""

import importlib.machinery
import os
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
check = importlib.machinery.SourceFileLoader(
    'check_includes', os.path.join(HERE, '..', '..', 'scripts', 'check-includes')).load_module()

# Two floors and two features, each on its own storey file, none of them including anything yet.
BASE = {
    'Floors/Shell/storey.txt': 'storey floor\nincludes\n',
    'Floors/Shell/KSView.h': '',
    'Floors/Lists/storey.txt': '# The list screens.\nstorey floor\nincludes Shell\n',
    'Floors/Lists/KNList.h': '',
    'Floors/Feed/storey.txt': 'storey floor\nincludes Lists\n',
    'Floors/Feed/KNFeedRecord.h': '',
    'Chat/storey.txt': 'storey feature\nincludes floors faces\n',
    'Chat/ChatRoutes.h': '',
    'Chat/Home/KNChatHome.h': '',
    'Chat/Module/ChatModule.h': '',
    'Groups/storey.txt': 'storey feature\nincludes floors faces\n',
    'Groups/GroupsRoutes.h': '',
    'Groups/KNGroupPage.h': '',
    'Launch/storey.txt': 'storey assembly\nincludes floors faces modules\n',
    'Launch/KSAppLaunch.cpp': '',
}


def problems_of(files):
    with tempfile.TemporaryDirectory() as root:
        for path, text in files.items():
            if text is None:
                continue
            full = os.path.join(root, 'KNClasses', path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, 'w', encoding='utf-8') as f:
                f.write(text)
        return check.house_problems(root)


def including(path, *targets):
    return {path: ''.join(f'#include "KNClasses/{t}"\n' for t in targets)}


class HouseRules(unittest.TestCase):
    def test_allowed_includes_pass(self):
        cases = {
            'a floor includes a floor it names': including('Floors/Lists/KNList.h', 'Floors/Shell/KSView.h'),
            'a floor includes what its floors name': including('Floors/Feed/KNFeedRecord.h', 'Floors/Shell/KSView.h'),
            'a feature includes any floor': including('Groups/KNGroupPage.h', 'Floors/Feed/KNFeedRecord.h'),
            'a feature includes its own sub-folders': including('Chat/Module/ChatModule.h', 'Chat/Home/KNChatHome.h'),
            'a feature includes another feature\'s face': including('Groups/KNGroupPage.h', 'Chat/ChatRoutes.h'),
            'a face includes floors': including('Chat/ChatRoutes.h', 'Floors/Lists/KNList.h'),
            'the assembly includes modules': including('Launch/KSAppLaunch.cpp', 'Chat/Module/ChatModule.h'),
            'a folder without sources needs no storey file': {'Notes/README.md': 'x'},
        }
        for name, extra in cases.items():
            with self.subTest(name):
                self.assertEqual(problems_of({**BASE, **extra}), [])

    def test_forbidden_includes_fail(self):
        cases = {
            'into another feature\'s folder': (
                including('Groups/KNGroupPage.h', 'Chat/Home/KNChatHome.h'), 'into feature Chat past its face'),
            'a feature includes another\'s module': (
                including('Groups/KNGroupPage.h', 'Chat/Module/ChatModule.h'), 'into feature Chat past its face'),
            'up the house, floor to floor': (
                including('Floors/Lists/KNList.h', 'Floors/Feed/KNFeedRecord.h'), 'may not include floor Floors/Feed'),
            'a floor includes a face': (
                including('Floors/Feed/KNFeedRecord.h', 'Chat/ChatRoutes.h'), 'into feature Chat past its face'),
            'a face includes another face': (
                including('Chat/ChatRoutes.h', 'Groups/GroupsRoutes.h'), 'into feature Groups past its face'),
        }
        for name, (extra, expected) in cases.items():
            with self.subTest(name):
                found = problems_of({**BASE, **extra})
                self.assertEqual(len(found), 1, found)
                self.assertIn(expected, found[0])

    def test_storey_files_are_checked(self):
        cases = {
            'a feature without its storey file': ({'Groups/storey.txt': None}, 'KNClasses/Groups: no storey.txt'),
            'a floor without its storey file': ({'Floors/Feed/storey.txt': None}, 'KNClasses/Floors/Feed: no storey.txt'),
            'a floor beside the features': ({'Feed2/storey.txt': 'storey floor\nincludes\n', 'Feed2/A.h': ''},
                                            'a floor stands in Floors/'),
            'a feature among the floors': ({'Floors/Feed/storey.txt': 'storey feature\nincludes floors\n'},
                                           'stands beside Floors/'),
            'an unknown floor named': ({'Floors/Feed/storey.txt': 'storey floor\nincludes Lists Nothing\n'},
                                       'includes Nothing, which is no floor'),
            'a floor naming faces': ({'Floors/Feed/storey.txt': 'storey floor\nincludes Lists faces\n'},
                                     'includes no face or module'),
            'floors naming each other': ({'Floors/Shell/storey.txt': 'storey floor\nincludes Feed\n'},
                                         'come back to it'),
            'no storey line': ({'Chat/storey.txt': 'includes floors\n'}, 'needs a line "storey'),
        }
        for name, (extra, expected) in cases.items():
            with self.subTest(name):
                found = problems_of({**BASE, **extra})
                self.assertTrue(any(expected in problem for problem in found), found)


if __name__ == '__main__':
    unittest.main()
