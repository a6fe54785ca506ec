#!/usr/bin/env python3
"""Deterministic multilingual entries for the benchmark against peers.

N entries with unique keys shaped as an application's (ui.screen42.label17,
menu.dialog7.button3: an area, a screen, a control), and texts of 20 to 120
characters, about a quarter each in English, German, Russian and Japanese,
made of plausible words (UTF-8; a few English ones quote a word, so that
each format's escapes are used). The same entries are written as:

  peers-N.txt        a tagged source for stblc --encoding=utf-8
  peers-N.po         a PO file for msgfmt (msgid = key, msgstr = text)
  icu-N/de.txt       an ICU resource bundle source for genrb (one table, the
  icu-N/root.txt     keys quoted; root empty, as de's parent)
  peers-N.ts         a Qt Linguist file for lrelease (one context, "bench";
                     source = key, translation = text)
  peers-N.keys       what the probes look up and expect: "key<TAB>text"
                     for each entry, then "key" alone for N keys of the
                     same shape that no entry has

usage: peers_generate.py N DIR   (prints the files it wrote)
"""

import os
import random
import sys

AREAS = "ui menu hud dialog settings store editor help".split()
SCREENS = ("screen dialog panel page tab wizard sheet popup view "
           "toolbar").split()
CONTROLS = ("label button title tooltip hint error header caption item "
            "option").split()
# Controls per screen: a missing key takes a control number past these.
PER_SCREEN = 100

ENGLISH = ("the file could not be saved please try again later your "
           "settings have been updated select an item from list to "
           "continue press button open window new message account "
           "password network connection was lost download is complete "
           "remaining time minutes changes will applied after restart "
           "can't don't you are about delete this folder all its "
           "contents").split()
GERMAN = ("Die Datei konnte nicht gespeichert werden Bitte versuchen Sie "
          "es später erneut Ihre Einstellungen wurden aktualisiert Wählen "
          "einen Eintrag aus der Liste um fortzufahren Drücken die "
          "Schaltfläche Fenster öffnen Neue Nachricht Konto Passwort "
          "Netzwerkverbindung unterbrochen Herunterladen abgeschlossen "
          "verbleibende Zeit Minuten Änderungen übernehmen Größe "
          "schließen Ordner löschen").split()
RUSSIAN = ("Не удалось сохранить файл Пожалуйста попробуйте ещё раз позже "
           "Ваши настройки обновлены Выберите элемент из списка чтобы "
           "продолжить Нажмите кнопку Открыть окно Новое сообщение "
           "Учётная запись Пароль Сетевое соединение потеряно Загрузка "
           "завершена осталось минут Изменения вступят в силу после "
           "перезапуска удалить эту папку").split()
JAPANESE = ("ファイルを保存できませんでした 後でもう一度お試しください "
            "設定が更新されました 一覧から項目を選択してください "
            "続行するにはボタンを押してください 新しいメッセージ "
            "パスワード ネットワーク接続が切断されました "
            "ダウンロードが完了しました 残り時間 アカウント "
            "ウィンドウを開く 変更を保存しますか 読み込み中 "
            "エラーが発生しました このフォルダーを削除します").split()


def key(i):
    screen, control = divmod(i, PER_SCREEN)
    return "%s.%s%d.%s%d" % (AREAS[screen % len(AREAS)],
                             SCREENS[screen * 7 % len(SCREENS)], screen,
                             CONTROLS[i * 13 % len(CONTROLS)], control)


def missing_key(i):
    """A key of the same shape that no entry has (a control number past
    PER_SCREEN)."""
    screen = i // PER_SCREEN
    return "%s.%s%d.%s%d" % (AREAS[screen % len(AREAS)],
                             SCREENS[screen * 7 % len(SCREENS)], screen,
                             CONTROLS[i * 13 % len(CONTROLS)],
                             PER_SCREEN + i % PER_SCREEN)


def text(rng):
    target = rng.randint(20, 120)
    language = rng.randrange(4)
    if language == 3:
        words = [rng.choice(JAPANESE)]
        while len("、".join(words)) + 1 < target:
            words.append(rng.choice(JAPANESE))
        out = "、".join(words) + "。"
        if len(out) > 120:
            out = out[:119] + "。"
        return out
    pool = (ENGLISH, GERMAN, RUSSIAN)[language]
    words = [rng.choice(pool)]
    while len(" ".join(words)) + 1 < target:
        words.append(rng.choice(pool))
    if language == 0 and rng.random() < 0.02:
        j = rng.randrange(len(words))
        words[j] = '"%s"' % words[j]
    out = " ".join(words)
    out = out[0].upper() + out[1:]
    while len(out) > 119:
        out = out[:out.rindex(" ")]
    return out + "."


def entries(n, seed=20261213):
    rng = random.Random(seed * 31 + n)
    return [(key(i), text(rng)) for i in range(n)]


def po_escape(s):
    return s.replace("\\", "\\\\").replace('"', '\\"')


def icu_escape(s):
    return s.replace("\\", "\\\\").replace('"', '\\"')


def xml_escape(s):
    return (s.replace("&", "&amp;").replace("<", "&lt;")
            .replace(">", "&gt;").replace('"', "&quot;"))


def write(n, directory):
    """Writes every form; returns a dict of their paths."""
    os.makedirs(directory, exist_ok=True)
    pairs = entries(n)
    paths = {
        "source": os.path.join(directory, "peers-%d.txt" % n),
        "po": os.path.join(directory, "peers-%d.po" % n),
        "icu": os.path.join(directory, "icu-%d" % n),
        "ts": os.path.join(directory, "peers-%d.ts" % n),
        "keys": os.path.join(directory, "peers-%d.keys" % n),
    }
    with open(paths["source"], "w", encoding="utf-8") as f:
        f.writelines("<KEY>%s</KEY> <STR>%s</STR>\n" % kt for kt in pairs)
    with open(paths["po"], "w", encoding="utf-8") as f:
        f.write('msgid ""\nmsgstr ""\n'
                '"Content-Type: text/plain; charset=UTF-8\\n"\n'
                '"Language: de\\n"\n\n')
        f.writelines('msgid "%s"\nmsgstr "%s"\n\n' %
                     (po_escape(k), po_escape(t)) for k, t in pairs)
    os.makedirs(paths["icu"], exist_ok=True)
    with open(os.path.join(paths["icu"], "root.txt"), "w",
              encoding="utf-8-sig") as f:
        f.write("root {\n}\n")
    with open(os.path.join(paths["icu"], "de.txt"), "w",
              encoding="utf-8-sig") as f:
        f.write("de {\n")
        # genrb inserts each key into a list sorted from the smallest,
        # walking from its head: keys given largest first make that a
        # constant time each, where file order took hours at a million.
        f.writelines('  "%s" { "%s" }\n' % (k, icu_escape(t))
                     for k, t in sorted(pairs, reverse=True,
                                        key=lambda kt: kt[0].encode()))
        f.write("}\n")
    with open(paths["ts"], "w", encoding="utf-8") as f:
        f.write('<?xml version="1.0" encoding="utf-8"?>\n<!DOCTYPE TS>\n'
                '<TS version="2.1" language="de_DE">\n<context>\n'
                '    <name>bench</name>\n')
        f.writelines('    <message>\n        <source>%s</source>\n'
                     '        <translation>%s</translation>\n'
                     '    </message>\n' % (xml_escape(k), xml_escape(t))
                     for k, t in pairs)
        f.write("</context>\n</TS>\n")
    with open(paths["keys"], "w", encoding="utf-8") as f:
        f.writelines("%s\t%s\n" % kt for kt in pairs)
        f.writelines("%s\n" % missing_key(i) for i in range(n))
    return paths


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    paths = write(int(sys.argv[1]), sys.argv[2])
    print("\n".join(paths.values()))
