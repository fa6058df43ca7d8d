<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>Dialog</name>
    <message numerus="yes">
        <source>%n code(s) came faster than they could be typed and were dropped.</source>
        <translation>
            <numerusform>%n code came faster than it could be typed and was dropped.</numerusform>
            <numerusform>%n codes came faster than they could be typed and were dropped.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n code(s) waiting: click into the application that should receive them.</source>
        <translation>
            <numerusform>%n code waiting: click into the application that should receive it.</numerusform>
            <numerusform>%n codes waiting: click into the application that should receive them.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Close dropped %n code(s) that were still waiting.</source>
        <translation>
            <numerusform>Close dropped %n code that was still waiting.</numerusform>
            <numerusform>Close dropped %n codes that were still waiting.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>The rules in fyro.ini left out %n code(s), which were not delivered: %1.</source>
        <translation>
            <numerusform>The rules in fyro.ini left out %n code, which was not delivered: %1.</numerusform>
            <numerusform>The rules in fyro.ini left out %n codes, which were not delivered: %1.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Not saved: %n value(s) cannot be used; each is marked where it stands.</source>
        <translation>
            <numerusform>Not saved: %n value cannot be used; it is marked where it stands.</numerusform>
            <numerusform>Not saved: %n values cannot be used; each is marked where it stands.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n code(s) waiting</source>
        <translation>
            <numerusform>%n code waiting</numerusform>
            <numerusform>%n codes waiting</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>The outbox is full: the oldest %n code(s) in it were dropped, not sent on.</source>
        <translation>
            <numerusform>The outbox is full: the oldest code in it was dropped, not sent on.</numerusform>
            <numerusform>The outbox is full: the oldest %n codes in it were dropped, not sent on.</numerusform>
        </translation>
    </message>
</context>
</TS>
