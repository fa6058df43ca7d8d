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
</context>
</TS>
