<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>Dialog</name>
    <message>
        <source>  Prefix：</source>
        <translation>前    缀：</translation>
    </message>
    <message>
        <source>  Suffix：</source>
        <translation>后    缀：</translation>
    </message>
    <message>
        <source> EndKey1：</source>
        <translation>结束键一：</translation>
    </message>
    <message>
        <source> EndKey2：</source>
        <translation>结束键二：</translation>
    </message>
    <message>
        <source>&amp;Baud：</source>
        <translation>波特率：</translation>
    </message>
    <message>
        <source>&amp;Close</source>
        <translation>关  闭</translation>
    </message>
    <message>
        <source>&amp;Open</source>
        <translation>打  开</translation>
    </message>
    <message>
        <source>&amp;Port：</source>
        <translation>端  口：</translation>
    </message>
    <message>
        <source>&amp;Quit</source>
        <translation>退  出</translation>
    </message>
    <message>
        <source>Configurations</source>
        <translation>设  置</translation>
    </message>
    <message>
        <source>Encoding：</source>
        <translation>字符编码：</translation>
    </message>
    <message>
        <source>Open failed</source>
        <translation>端口打开失败！</translation>
    </message>
    <message>
        <source>Port State</source>
        <translation>端口状态</translation>
    </message>
    <message>
        <source>Port is closed!</source>
        <translation>端口已关闭！</translation>
    </message>
    <message>
        <source>Port is opened!</source>
        <translation>端口已打开！</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>警告</translation>
    </message>
    <message>
        <source>Keys cannot be sent on this desktop: each code is only put on the clipboard, ready to paste by hand.</source>
        <translation>此桌面无法发送按键：每个条码只放到剪贴板上，可手动粘贴。</translation>
    </message>
    <message>
        <source>The application did not take a code in time, so that code was left out. Later codes go on as usual.</source>
        <translation>应用程序未及时接收一个条码，该条码已被放弃。后续条码照常发送。</translation>
    </message>
    <message>
        <source>%1 code(s) came faster than they could be typed and were dropped.</source>
        <translation>%1 个条码到达过快，来不及输入，已被丢弃。</translation>
    </message>
    <message>
        <source>%1 code(s) waiting: click into the application that should receive them.</source>
        <translation>%1 个条码在等待：请点击要接收它们的应用程序。</translation>
    </message>
    <message>
        <source>Close dropped %1 code(s) that were still waiting.</source>
        <translation>关闭时丢弃了 %1 个仍在等待的条码。</translation>
    </message>
</context>
</TS>
