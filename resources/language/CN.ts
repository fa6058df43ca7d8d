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
        <translation>波特率(&amp;B)：</translation>
    </message>
    <message>
        <source>&amp;Close</source>
        <translation>关闭(&amp;C)</translation>
    </message>
    <message>
        <source>&amp;Open</source>
        <translation>打开(&amp;O)</translation>
    </message>
    <message>
        <source>&amp;Port：</source>
        <translation>端口(&amp;P)：</translation>
    </message>
    <message>
        <source>&amp;Quit</source>
        <translation>退出(&amp;Q)</translation>
    </message>
    <message>
        <source>&amp;Show</source>
        <translation>显示(&amp;S)</translation>
    </message>
    <message>
        <source>&amp;Open port</source>
        <translation>打开端口(&amp;O)</translation>
    </message>
    <message>
        <source>&amp;Close port</source>
        <translation>关闭端口(&amp;C)</translation>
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
    <message numerus="yes">
        <source>%n code(s) came faster than they could be typed and were dropped.</source>
        <translation>
            <numerusform>%n 个条码到达过快，来不及输入，已被丢弃。</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n code(s) waiting: click into the application that should receive them.</source>
        <translation>
            <numerusform>%n 个条码在等待：请点击要接收它们的应用程序。</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Close dropped %n code(s) that were still waiting.</source>
        <translation>
            <numerusform>关闭时丢弃了 %n 个仍在等待的条码。</numerusform>
        </translation>
    </message>
    <message>
        <source>%1 is not a regular file, so the settings are neither read from it nor saved to it.</source>
        <translation>%1 不是普通文件，因此既不从中读取设置，也不向其保存设置。</translation>
    </message>
    <message>
        <source>%1 is not a regular file.</source>
        <translation>%1 不是普通文件。</translation>
    </message>
    <message>
        <source>%1 could not be written.</source>
        <translation>无法写入 %1。</translation>
    </message>
    <message>
        <source>The settings cannot be saved (%1): changes made now are lost at exit.</source>
        <translation>无法保存设置（%1）：现在所做的更改将在退出时丢失。</translation>
    </message>
    <message>
        <source>No serial port is present.</source>
        <translation>没有可用的串口。</translation>
    </message>
    <message>
        <source>The device %1 is not there: is the reader plugged in?</source>
        <translation>设备 %1 不存在：读码器是否已插好？</translation>
    </message>
    <message>
        <source>No permission to use %1: it belongs to the group %2. Join that group with
sudo usermod -aG %2 $USER
then log out and in again.</source>
        <translation>无权使用 %1：它属于组 %2。请用以下命令加入该组
sudo usermod -aG %2 $USER
然后注销并重新登录。</translation>
    </message>
    <message>
        <source>%1 is in use by another program: %2 (process %3).</source>
        <translation>%1 正被另一个程序使用：%2（进程 %3）。</translation>
    </message>
    <message>
        <source>%1 is in use by another program.</source>
        <translation>%1 正被另一个程序使用。</translation>
    </message>
    <message>
        <source>The lock for %1 cannot be taken: no lock file can be made in %2.</source>
        <translation>无法锁定 %1：无法在 %2 中创建锁文件。</translation>
    </message>
    <message>
        <source>The system says: %1</source>
        <translation>系统提示：%1</translation>
    </message>
    <message>
        <source>%1 (process %2)</source>
        <translation>%1（进程 %2）</translation>
    </message>
    <message>
        <source>Another program has %1 open as well: %2. It may take codes before Fyro sees them; close it first.</source>
        <translation>另一个程序也打开了 %1：%2。它可能会在 Fyro 之前取走条码；请先关闭它。</translation>
    </message>
    <message>
        <source>No permission to use %1: only root may use it. A udev rule must give it to a group such as dialout first.</source>
        <translation>无权使用 %1：只有 root 可以使用它。需要先用 udev 规则把它交给 dialout 等组。</translation>
    </message>
    <message>
        <source>Only X11 applications can be typed into in this Wayland session: the compositor offers no virtual keyboard, so keys go through XWayland. Codes for other applications are only put on the clipboard.</source>
        <translation>在此 Wayland 会话中只能向 X11 应用程序输入：合成器不提供虚拟键盘，按键经由 XWayland 发送。给其他应用程序的条码只放到剪贴板上。</translation>
    </message>
    <message>
        <source>The code page %1 named in fyro.ini is not known here: ANSI codes are decoded with the locale's, %2.</source>
        <translation>fyro.ini 中指定的代码页 %1 在此不可用：ANSI 条码按区域设置的代码页 %2 解码。</translation>
    </message>
    <message>
        <source>A code held line breaks or tabs, which a terminal could take as commands: each line break went in as a space and each tab was left out. terminal=raw in the [data] group of fyro.ini types them as keys.</source>
        <translation>条码中含有换行符或制表符，终端可能把它们当作命令：每个换行符以空格输入，制表符被略去。在 fyro.ini 的 [data] 组中设置 terminal=raw 可将它们作为按键输入。</translation>
    </message>
    <message>
        <source>A code held group separators (GS, as in GS1 codes), which cannot be typed: they were left out. Set gs in the [data] group of fyro.ini to the text that should stand for them, for example gs=|.</source>
        <translation>条码中含有组分隔符（GS，见于 GS1 条码），无法通过按键输入：它们被略去。请在 fyro.ini 的 [data] 组中设置 gs 为代替它们的文字，例如 gs=|。</translation>
    </message>
    <message>
        <source>A code held control characters (such as ESC, BS or STX), which no field can show: they were left out.</source>
        <translation>条码中含有控制字符（如 ESC、BS 或 STX），任何输入框都无法显示：它们被略去。</translation>
    </message>
    <message>
        <source>The value %1 of %2 in fyro.ini is not known; %3 is used.</source>
        <translation>fyro.ini 中 %2 的值 %1 无法识别；改用 %3。</translation>
    </message>
    <message>
        <source>A code of %1 bytes came from the reader, more than the %2 one code may have: it was left out whole.</source>
        <translation>读取器发来一个 %1 字节的条码，超过了单个条码最多的 %2 字节：它被整体略去。</translation>
    </message>
    <message>
        <source>A character of a code has no key on this keyboard and no spare key could be given it, so it was left out. method=paste in the [delivery] group of fyro.ini pastes codes instead.</source>
        <translation>条码中的某个字符在此键盘上没有对应按键，也无法为它分配空闲按键，因此被略去。在 fyro.ini 的 [delivery] 组中设置 method=paste 可改为粘贴条码。</translation>
    </message>
    <message>
        <source>[rules] %1 in fyro.ini cannot be used: %2. It is left out; the other rules apply.</source>
        <translation>fyro.ini 中的 [rules] %1 无法使用：%2。该规则被略去，其余规则照常生效。</translation>
    </message>
    <message>
        <source>the pattern %1 is not a regular expression (%2)</source>
        <translation>模式 %1 不是正则表达式（%2）</translation>
    </message>
    <message>
        <source>%1 needs the form %2/PATTERN/</source>
        <translation>%1 应写成 %2/模式/</translation>
    </message>
    <message>
        <source>%1 needs the form s/PATTERN/REPLACEMENT/ or s/PATTERN/REPLACEMENT/g</source>
        <translation>%1 应写成 s/模式/替换/ 或 s/模式/替换/g</translation>
    </message>
    <message>
        <source>%1 is no rule (s/…/…/, only/…/, skip/…/, upper or lower)</source>
        <translation>%1 不是规则（s/…/…/、only/…/、skip/…/、upper 或 lower）</translation>
    </message>
    <message>
        <source>%1 is no number of milliseconds</source>
        <translation>%1 不是毫秒数</translation>
    </message>
    <message>
        <source>rules are numbered 1, 2, 3, …</source>
        <translation>规则按 1、2、3…… 编号</translation>
    </message>
    <message>
        <source>%1 %2 in fyro.ini cannot be used: %3. The profile is left out.</source>
        <translation>fyro.ini 中的 %1 %2 无法使用：%3。该配置被略去。</translation>
    </message>
    <message>
        <source>%1 is not a regular expression (%2)</source>
        <translation>%1 不是正则表达式（%2）</translation>
    </message>
    <message>
        <source>%1 is no end key (-NULL-, Enter, Tab, Up, Down, Left or Right)</source>
        <translation>%1 不是结束键（-NULL-、Enter、Tab、Up、Down、Left 或 Right）</translation>
    </message>
    <message>
        <source>%1 is neither paste nor type</source>
        <translation>%1 既不是 paste 也不是 type</translation>
    </message>
    <message>
        <source>the key is not known</source>
        <translation>该键无法识别</translation>
    </message>
    <message>
        <source>it is missing</source>
        <translation>缺少该键</translation>
    </message>
    <message>
        <source>[log] %1 in fyro.ini is not known: it is left out.</source>
        <translation>fyro.ini 中的 [log] %1 无法识别：已略去。</translation>
    </message>
    <message>
        <source>The record of codes cannot be written (%1): no code is recorded.</source>
        <translation>无法写入条码记录（%1）：不记录任何条码。</translation>
    </message>
    <message numerus="yes">
        <source>The rules in fyro.ini left out %n code(s), which were not delivered: %1.</source>
        <translation>
            <numerusform>fyro.ini 中的规则略去了 %n 个条码，它们未被发送：%1。</numerusform>
        </translation>
    </message>
    <message>
        <source>A code could not be recorded (%1).</source>
        <translation>有一个条码无法记录（%1）。</translation>
    </message>
    <message>
        <source>The port did not take %1 from the [line] group of fyro.ini; it is open with the settings it has.</source>
        <translation>端口未接受 fyro.ini 中 [line] 组的 %1；它已按现有设置打开。</translation>
    </message>
    <message>
        <source>%1 was lost; it is opened again when it comes back.</source>
        <translation>%1 已断开；它重新出现时会再次打开。</translation>
    </message>
    <message>
        <source>another program holds it</source>
        <translation>另一个程序占用着它</translation>
    </message>
    <message>
        <source>%1 could not be opened: %2.</source>
        <translation>%1 无法打开：%2。</translation>
    </message>
    <message>
        <source>%1 did not take %2 from fyro.ini; it is open with the settings it has.</source>
        <translation>%1 未接受 fyro.ini 中的 %2；它已按现有设置打开。</translation>
    </message>
    <message>
        <source>open</source>
        <translation>已打开</translation>
    </message>
    <message>
        <source>closed</source>
        <translation>已关闭</translation>
    </message>
    <message>
        <source>reconnecting</source>
        <translation>正在重新连接</translation>
    </message>
    <message>
        <source>connecting</source>
        <translation>正在连接</translation>
    </message>
    <message>
        <source>The desktop's keyboard layout has no key for %1, so a code was not typed. It is on the clipboard instead: bring Fyro's window to the front for a moment, then paste it with Ctrl+V where it belongs. With a keyboard layout that has these characters, Fyro types them.</source>
        <translation>桌面的键盘布局中没有 %1 的按键，因此有一个条码未被键入。它已放到剪贴板：请先让 Fyro 的窗口到前台片刻，再在需要的位置按 Ctrl+V 粘贴。使用含有这些字符的键盘布局时，Fyro 会键入它们。</translation>
    </message>
    <message>
        <source>The desktop does not say which of its keyboard layouts is in use, and %1 are not on the same keys in all of them, so a code was not typed. It is on the clipboard instead: bring Fyro&apos;s window to the front for a moment, then paste it with Ctrl+V where it belongs. With one keyboard layout, Fyro types them.</source>
        <translation>桌面没有告知正在使用哪一个键盘布局，而 %1 在各布局中不在同一按键上，因此有一个条码未被键入。它已放到剪贴板：请先让 Fyro 的窗口到前台片刻，再在需要的位置按 Ctrl+V 粘贴。只使用一个键盘布局时，Fyro 会键入它们。</translation>
    </message>
    <message>
        <source>Keys stopped in the middle of the code %1, so it may have gone in only in part. The whole code is on the clipboard: bring Fyro&apos;s window to the front for a moment, then paste it with Ctrl+V where it belongs.</source>
        <translation>键入条码 %1 的中途按键停止了，因此它可能只输入了一部分。完整的条码已放到剪贴板：请先让 Fyro 的窗口到前台片刻，再在需要的位置按 Ctrl+V 粘贴。</translation>
    </message>
    <message>
        <source>%1 in fyro.ini names no port: it is left out.</source>
        <translation>fyro.ini 中的 %1 未指定端口：已略去。</translation>
    </message>
    <message>
        <source>it is already open as the dialog&apos;s port</source>
        <translation>它已作为对话框的端口打开</translation>
    </message>
    <message>
        <source>%1 sent a telnet command that never ended: it was left out, and what came after it is read as codes again.</source>
        <translation>%1 发送了一个没有结束的 telnet 命令：该命令已被忽略，其后的内容重新作为代码读取。</translation>
    </message>
    <message>
        <source>%1 sent codes while Fyro was stopped: those may have been joined or cut. If the reader ends each code with CR, LF or ETX, set frame= for it in fyro.ini, and its codes stay whole whatever happens.</source>
        <translation>Fyro 暂停期间 %1 发送了代码：这些代码可能被合并或截断。如果该读取器在每个代码末尾发送 CR、LF 或 ETX，请在 fyro.ini 中为它设置 frame=，这样无论发生什么，其代码都保持完整。</translation>
    </message>
    <message>
        <source>Keys can be sent again: the desktop&apos;s input service is back. The next code asks for the desktop&apos;s consent where it asks, and is typed as before.</source>
        <translation>又可以发送按键了：桌面的输入服务已恢复。下一个代码会在桌面需要时请求许可，并像以前一样输入。</translation>
    </message>
    <message>
        <source>%1 (it made the code longer than %2 characters)</source>
        <translation>%1（它使代码超过 %2 个字符）</translation>
    </message>
    <message>
        <source>Sc&amp;ans…</source>
        <translation>扫描记录(&amp;A)…</translation>
    </message>
    <message>
        <source>Fyro: scans</source>
        <translation>Fyro：扫描记录</translation>
    </message>
    <message>
        <source>No code yet.</source>
        <translation>还没有条码。</translation>
    </message>
    <message>
        <source>Counts per reader</source>
        <translation>各读码器的计数</translation>
    </message>
    <message>
        <source>Recent codes, newest first</source>
        <translation>最近的条码，最新的在前</translation>
    </message>
    <message>
        <source>Time</source>
        <translation>时间</translation>
    </message>
    <message>
        <source>Reader</source>
        <translation>读码器</translation>
    </message>
    <message>
        <source>Read</source>
        <translation>读到的字节</translation>
    </message>
    <message>
        <source>Frame</source>
        <translation>分帧</translation>
    </message>
    <message>
        <source>Decoded</source>
        <translation>解码后</translation>
    </message>
    <message>
        <source>Code</source>
        <translation>条码</translation>
    </message>
    <message>
        <source>Window</source>
        <translation>窗口</translation>
    </message>
    <message>
        <source>Way</source>
        <translation>方式</translation>
    </message>
    <message>
        <source>Result</source>
        <translation>结果</translation>
    </message>
    <message>
        <source>Bytes in &amp;hex</source>
        <translation>十六进制字节(&amp;H)</translation>
    </message>
    <message>
        <source>H&amp;old: codes wait until this is cleared</source>
        <translation>暂停(&amp;O)：条码等待，直到取消勾选</translation>
    </message>
    <message>
        <source>&amp;Copy row</source>
        <translation>复制此行(&amp;C)</translation>
    </message>
    <message>
        <source>&amp;Try a code:</source>
        <translation>试一个条码(&amp;T)：</translation>
    </message>
    <message>
        <source>controls as &lt;CR&gt;, &lt;LF&gt;, &lt;GS&gt;, &lt;TAB&gt;</source>
        <translation>控制字符写作 &lt;CR&gt;、&lt;LF&gt;、&lt;GS&gt;、&lt;TAB&gt;</translation>
    </message>
    <message>
        <source>What the code would become</source>
        <translation>条码将变成的内容</translation>
    </message>
    <message>
        <source>%1: read %2, delivered %3, left out %4, failed %5</source>
        <translation>%1：读到 %2，已送出 %3，略去 %4，失败 %5</translation>
    </message>
    <message>
        <source>the dialog&apos;s port</source>
        <translation>对话框的端口</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>帮助(&amp;H)</translation>
    </message>
    <message>
        <source>A&amp;bout Fyro</source>
        <translation>关于 Fyro(&amp;B)</translation>
    </message>
    <message>
        <source>About Fyro</source>
        <translation>关于 Fyro</translation>
    </message>
    <message>
        <source>Fyro %1
Types the codes a reader sends into the application that has the focus.

Way in: %2
Settings: %3</source>
        <translation>Fyro %1
把读码器发送的条码输入到拥有焦点的应用程序中。

输入方式：%2
设置文件：%3</translation>
    </message>
    <message>
        <source>The manual is not installed here, or no program could show it. It is docs/manual.md in Fyro&apos;s source; man fyro gives the summary.</source>
        <translation>这里没有安装手册，或者没有程序能显示它。手册是 Fyro 源代码中的 docs/manual.md；man fyro 给出摘要。</translation>
    </message>
    <message>
        <source>The code %1 from %2 was not delivered: %3.</source>
        <translation>来自 %2 的条码 %1 未被送出：%3。</translation>
    </message>
    <message>
        <source>%1 read, %2 delivered, %3 left out, %4 failed</source>
        <translation>读到 %1，已送出 %2，略去 %3，失败 %4</translation>
    </message>
    <message>
        <source>last: %1</source>
        <translation>最近：%1</translation>
    </message>
    <message>
        <source>[feedback] %1 in fyro.ini is not known: it is left out.</source>
        <translation>fyro.ini 中的 [feedback] %1 未知：已忽略。</translation>
    </message>
    <message>
        <source>Values that cannot be used</source>
        <translation>无法使用的值</translation>
    </message>
    <message>
        <source>Fyro: settings</source>
        <translation>Fyro：设置</translation>
    </message>
    <message>
        <source>Changes are written into %1 when you press Save; the dialog&apos;s nine settings are not set here.</source>
        <translation>按“保存”时更改写入 %1；对话框本身的九项设置不在这里设置。</translation>
    </message>
    <message>
        <source>&amp;Save</source>
        <translation>保存(&amp;S)</translation>
    </message>
    <message>
        <source>the default</source>
        <translation>默认值</translation>
    </message>
    <message>
        <source>as for the dialog&apos;s port</source>
        <translation>与对话框的端口相同</translation>
    </message>
    <message>
        <source>&amp;Port:</source>
        <translation>端口(&amp;P)：</translation>
    </message>
    <message>
        <source>a name as listed, a path, tcp://HOST:PORT</source>
        <translation>列表中的名称、路径或 tcp://主机:端口</translation>
    </message>
    <message>
        <source>&amp;Rate:</source>
        <translation>波特率(&amp;R)：</translation>
    </message>
    <message>
        <source>the dialog&apos;s rate</source>
        <translation>对话框的波特率</translation>
    </message>
    <message>
        <source>&amp;Data bits:</source>
        <translation>数据位(&amp;D)：</translation>
    </message>
    <message>
        <source>Par&amp;ity:</source>
        <translation>校验(&amp;I)：</translation>
    </message>
    <message>
        <source>S&amp;top bits:</source>
        <translation>停止位(&amp;T)：</translation>
    </message>
    <message>
        <source>Flo&amp;w:</source>
        <translation>流控制(&amp;W)：</translation>
    </message>
    <message>
        <source>&amp;End of a code:</source>
        <translation>条码结束(&amp;E)：</translation>
    </message>
    <message>
        <source>Open a lost line again when it is back</source>
        <translation>断开的线路恢复时重新打开</translation>
    </message>
    <message>
        <source>Open the port as Fyro starts</source>
        <translation>Fyro 启动时打开端口</translation>
    </message>
    <message>
        <source>the dialog&apos;s</source>
        <translation>与对话框相同</translation>
    </message>
    <message>
        <source>E&amp;ncoding:</source>
        <translation>编码(&amp;N)：</translation>
    </message>
    <message>
        <source>Pre&amp;fix:</source>
        <translation>前缀(&amp;F)：</translation>
    </message>
    <message>
        <source>Suffi&amp;x:</source>
        <translation>后缀(&amp;X)：</translation>
    </message>
    <message>
        <source>End key &amp;1:</source>
        <translation>结束键 &amp;1：</translation>
    </message>
    <message>
        <source>End key &amp;2:</source>
        <translation>结束键 &amp;2：</translation>
    </message>
    <message>
        <source>(removed at Save)</source>
        <translation>（保存时删除）</translation>
    </message>
    <message>
        <source>Readers</source>
        <translation>读码器</translation>
    </message>
    <message>
        <source>&amp;Add reader</source>
        <translation>添加读码器(&amp;A)</translation>
    </message>
    <message>
        <source>Re&amp;move</source>
        <translation>删除(&amp;M)</translation>
    </message>
    <message>
        <source>The dialog&apos;s port [line]</source>
        <translation>对话框的端口 [line]</translation>
    </message>
    <message>
        <source>&amp;Window:</source>
        <translation>窗口(&amp;W)：</translation>
    </message>
    <message>
        <source>a window class, or a pattern such as firefox|chromium</source>
        <translation>窗口类名，或如 firefox|chromium 的模式</translation>
    </message>
    <message>
        <source>Wa&amp;y:</source>
        <translation>方式(&amp;Y)：</translation>
    </message>
    <message>
        <source>as in Delivery</source>
        <translation>与“送出”页相同</translation>
    </message>
    <message>
        <source>Windows with values of their own</source>
        <translation>有自己设置的窗口</translation>
    </message>
    <message>
        <source>&amp;Add window</source>
        <translation>添加窗口(&amp;A)</translation>
    </message>
    <message>
        <source>Windows</source>
        <translation>窗口</translation>
    </message>
    <message>
        <source>Rules, in the order they are tried</source>
        <translation>规则，按尝试顺序</translation>
    </message>
    <message>
        <source>Rule</source>
        <translation>规则</translation>
    </message>
    <message>
        <source>The code to try, after it</source>
        <translation>试用条码经过此规则后</translation>
    </message>
    <message>
        <source>&amp;Add</source>
        <translation>添加(&amp;A)</translation>
    </message>
    <message>
        <source>&amp;Up</source>
        <translation>上移(&amp;U)</translation>
    </message>
    <message>
        <source>&amp;Down</source>
        <translation>下移(&amp;D)</translation>
    </message>
    <message>
        <source>a code, control characters as &lt;CR&gt;, &lt;GS&gt;, …</source>
        <translation>条码，控制字符写作 &lt;CR&gt;、&lt;GS&gt;……</translation>
    </message>
    <message>
        <source>A code to try the rules on</source>
        <translation>用来试用规则的条码</translation>
    </message>
    <message>
        <source>&amp;Try:</source>
        <translation>试用(&amp;T)：</translation>
    </message>
    <message>
        <source>Re&amp;peat within (ms):</source>
        <translation>重复间隔（毫秒）(&amp;P)：</translation>
    </message>
    <message>
        <source>a repeated code goes on</source>
        <translation>重复的条码照常送出</translation>
    </message>
    <message>
        <source>Rules</source>
        <translation>规则</translation>
    </message>
    <message>
        <source>left out</source>
        <translation>略去</translation>
    </message>
    <message>
        <source>A &amp;line end that ends a code:</source>
        <translation>结束条码的行尾(&amp;L)：</translation>
    </message>
    <message>
        <source>enter: one Enter after the text</source>
        <translation>enter：文本后一个回车</translation>
    </message>
    <message>
        <source>Line ends and tabs in a &amp;terminal:</source>
        <translation>终端中的行尾和制表符(&amp;T)：</translation>
    </message>
    <message>
        <source>safe: a space, and nothing</source>
        <translation>safe：一个空格，或不输入</translation>
    </message>
    <message>
        <source>Each &amp;GS becomes:</source>
        <translation>每个 GS 变为(&amp;G)：</translation>
    </message>
    <message>
        <source>GS as it is</source>
        <translation>GS 保持原样</translation>
    </message>
    <message>
        <source>Data</source>
        <translation>数据</translation>
    </message>
    <message>
        <source>paste: the clipboard and Ctrl+V</source>
        <translation>paste：剪贴板和 Ctrl+V</translation>
    </message>
    <message>
        <source>Windows that get &amp;typing:</source>
        <translation>总是逐键输入的窗口(&amp;T)：</translation>
    </message>
    <message>
        <source>&amp;Viewers of other sessions:</source>
        <translation>其他会话的查看器(&amp;V)：</translation>
    </message>
    <message>
        <source>C&amp;ode page for ANSI:</source>
        <translation>ANSI 代码页(&amp;O)：</translation>
    </message>
    <message>
        <source>the locale&apos;s</source>
        <translation>区域设置的</translation>
    </message>
    <message>
        <source>Put my own clipboard &amp;back after each paste</source>
        <translation>每次粘贴后恢复我自己的剪贴板(&amp;B)</translation>
    </message>
    <message>
        <source>Delivery</source>
        <translation>送出</translation>
    </message>
    <message>
        <source>Record &amp;file (CSV):</source>
        <translation>记录文件 (CSV)(&amp;F)：</translation>
    </message>
    <message>
        <source>none: nothing is recorded</source>
        <translation>无：不记录</translation>
    </message>
    <message>
        <source>&amp;Notes:</source>
        <translation>提示(&amp;N)：</translation>
    </message>
    <message>
        <source>once: each kind once a run</source>
        <translation>once：每种每次运行一次</translation>
    </message>
    <message>
        <source>Counts and the last code in the tray&apos;s tool tip</source>
        <translation>在托盘提示中显示计数和最近的条码</translation>
    </message>
    <message>
        <source>A sound for each code</source>
        <translation>每个条码播放声音</translation>
    </message>
    <message>
        <source>Record</source>
        <translation>记录</translation>
    </message>
    <message>
        <source>Nothing was changed, so nothing was written.</source>
        <translation>没有更改，因此没有写入。</translation>
    </message>
    <message>
        <source>Not saved: %1</source>
        <translation>未保存：%1</translation>
    </message>
    <message>
        <source>Saved in %1.</source>
        <translation>已保存到 %1。</translation>
    </message>
    <message>
        <source>Se&amp;ttings…</source>
        <translation>设置(&amp;T)…</translation>
    </message>
    <message numerus="yes">
        <source>Not saved: %n value(s) cannot be used; each is marked where it stands.</source>
        <translation>
            <numerusform>未保存：%n 个值无法使用，已在所在位置标出。</numerusform>
        </translation>
    </message>
    <message>
        <source>Format</source>
        <translation>格式</translation>
    </message>
    <message>
        <source>F&amp;ormat:</source>
        <translation>格式(&amp;O)：</translation>
    </message>
    <message>
        <source>as in Format</source>
        <translation>与“格式”页相同</translation>
    </message>
    <message>
        <source>F&amp;ormat of the codes:</source>
        <translation>条码的格式(&amp;O)：</translation>
    </message>
    <message>
        <source>none: each code as read</source>
        <translation>none：每个条码按读到的样子</translation>
    </message>
    <message>
        <source>T&amp;emplate:</source>
        <translation>模板(&amp;E)：</translation>
    </message>
    <message>
        <source>Without a template, the &amp;human-readable form: (01)…(17)…</source>
        <translation>没有模板时，用人可读的形式(&amp;H)：(01)…(17)…</translation>
    </message>
    <message>
        <source>A code with a &amp;fault:</source>
        <translation>有错误的条码(&amp;F)：</translation>
    </message>
    <message>
        <source>deliver: as read, and said</source>
        <translation>deliver：按读到的样子送出，并提示</translation>
    </message>
    <message>
        <source>S&amp;ymbology identifiers:</source>
        <translation>码制标识符(&amp;Y)：</translation>
    </message>
    <message>
        <source>keep: as sent</source>
        <translation>keep：保持发送的样子</translation>
    </message>
    <message>
        <source>A code to try the format on</source>
        <translation>用来试用格式的条码</translation>
    </message>
    <message>
        <source>What the format makes of it</source>
        <translation>格式处理后的结果</translation>
    </message>
    <message>
        <source>T&amp;ry:</source>
        <translation>试用(&amp;R)：</translation>
    </message>
    <message>
        <source>The code %1 from %2 is not a good GS1 code (%3): it was left out.</source>
        <translation>来自 %2 的条码 %1 不是正确的 GS1 条码（%3）：已略去。</translation>
    </message>
    <message>
        <source>The code %1 from %2 is not a good GS1 code (%3): it went on as read.</source>
        <translation>来自 %2 的条码 %1 不是正确的 GS1 条码（%3）：已按读到的样子送出。</translation>
    </message>
    <message>
        <source>The value %1 of [format] %2 in fyro.ini is not known; %3 is used.</source>
        <translation>fyro.ini 中 [format] %2 的值 %1 未知；使用 %3。</translation>
    </message>
    <message>
        <source>[format] %1 in fyro.ini is not known: it is left out.</source>
        <translation>fyro.ini 中的 [format] %1 未知：已忽略。</translation>
    </message>
    <message>
        <source>(%1) holds “%2”, which GS1 does not allow there</source>
        <translation>(%1) 含有“%2”，GS1 不允许在此使用</translation>
    </message>
    <message>
        <source>the check digit of (%1) is %2, it should be %3</source>
        <translation>(%1) 的校验位是 %2，应为 %3</translation>
    </message>
    <message>
        <source>(%1) %2 is not a date</source>
        <translation>(%1) %2 不是日期</translation>
    </message>
    <message>
        <source>(%1) %2 is not a time</source>
        <translation>(%1) %2 不是时间</translation>
    </message>
    <message>
        <source>(%1) has %2 characters, it needs %3</source>
        <translation>(%1) 有 %2 个字符，需要 %3 个</translation>
    </message>
    <message>
        <source>no AI begins with %1</source>
        <translation>没有以 %1 开头的 AI</translation>
    </message>
    <message>
        <source>(%1) is longer than %2 characters: a GS may be missing after it</source>
        <translation>(%1) 超过 %2 个字符：其后可能缺少 GS</translation>
    </message>
    <message>
        <source>a GS should follow (%1)</source>
        <translation>(%1) 之后应有 GS</translation>
    </message>
    <message>
        <source>%1 is none of gs1, aamva, weight and none</source>
        <translation>%1 不是 gs1、aamva、weight 或 none</translation>
    </message>
    <message>
        <source>&amp;Card template:</source>
        <translation>证件模板(&amp;C)：</translation>
    </message>
    <message>
        <source>Youn&amp;gest holder (years):</source>
        <translation>持证人最小年龄（岁）(&amp;G)：</translation>
    </message>
    <message>
        <source>no age is checked</source>
        <translation>不检查年龄</translation>
    </message>
    <message>
        <source>the card expired on %1</source>
        <translation>证件已于 %1 过期</translation>
    </message>
    <message>
        <source>its holder is %1, under %2</source>
        <translation>持证人 %1 岁，未满 %2 岁</translation>
    </message>
    <message>
        <source>it does not begin as an AAMVA card does</source>
        <translation>它的开头不像 AAMVA 证件</translation>
    </message>
    <message>
        <source>its header names no issuer and version</source>
        <translation>它的头部没有发证机构和版本</translation>
    </message>
    <message>
        <source>it holds no DL or ID subfile</source>
        <translation>它没有 DL 或 ID 子文件</translation>
    </message>
    <message>
        <source>its subfile holds no data elements</source>
        <translation>它的子文件没有数据元素</translation>
    </message>
    <message>
        <source>The card from %1: %2.</source>
        <translation>来自 %1 的证件：%2。</translation>
    </message>
    <message>
        <source>A card from %1 cannot be read (%2): nothing of it was delivered.</source>
        <translation>无法读取来自 %1 的证件（%2）：没有送出任何内容。</translation>
    </message>
    <message>
        <source>GS1</source>
        <translation>GS1</translation>
    </message>
    <message>
        <source>Driver&apos;s licences and identity cards</source>
        <translation>驾驶执照和身份证件</translation>
    </message>
    <message>
        <source>Scales</source>
        <translation>秤</translation>
    </message>
    <message>
        <source>One reading for each &amp;weighing</source>
        <translation>每次称重只送出一个读数(&amp;W)</translation>
    </message>
    <message>
        <source>Readings ta&amp;ken:</source>
        <translation>采用的读数(&amp;K)：</translation>
    </message>
    <message>
        <source>all: stable or not</source>
        <translation>all：无论是否稳定</translation>
    </message>
    <message>
        <source>A new weight &amp;differs by:</source>
        <translation>新重量的最小差值(&amp;D)：</translation>
    </message>
    <message>
        <source>0: any change</source>
        <translation>0：任何变化</translation>
    </message>
    <message>
        <source>&amp;Unit delivered:</source>
        <translation>送出的单位(&amp;U)：</translation>
    </message>
    <message>
        <source>the scale&apos;s</source>
        <translation>秤自己的</translation>
    </message>
    <message>
        <source>Decimal se&amp;parator:</source>
        <translation>小数分隔符(&amp;P)：</translation>
    </message>
    <message>
        <source>. (a point)</source>
        <translation>.（小数点）</translation>
    </message>
    <message>
        <source>A reading &amp;like:</source>
        <translation>读数的样式(&amp;L)：</translation>
    </message>
    <message>
        <source>overload</source>
        <translation>超载</translation>
    </message>
    <message>
        <source>not a reading</source>
        <translation>不是读数</translation>
    </message>
    <message>
        <source>not stable</source>
        <translation>不稳定</translation>
    </message>
    <message>
        <source>back to zero</source>
        <translation>回到零</translation>
    </message>
    <message>
        <source>zero</source>
        <translation>零</translation>
    </message>
    <message>
        <source>the same weighing</source>
        <translation>同一次称重</translation>
    </message>
    <message>
        <source>[format] weight in fyro.ini is not a regular expression (%1): it is left out.</source>
        <translation>fyro.ini 中的 [format] weight 不是正则表达式（%1）：已忽略。</translation>
    </message>
    <message>
        <source>The code %1 from %2 is not a good GS1 code (%3): it waits, and the codes after it. Clear Hold in the Scans window (Ctrl+L) to deliver it as read, or press Close to drop them.</source>
        <translation>来自 %2 的条码 %1 不是正确的 GS1 条码（%3）：它和其后的条码正在等待。在扫描记录窗口（Ctrl+L）中取消“暂停”可按读到的样子送出，按“关闭”则丢弃它们。</translation>
    </message>
    <message>
        <source>no such device is plugged in</source>
        <translation>没有插入这样的设备</translation>
    </message>
    <message>
        <source>The system dropped some of the keys of %1: the code they were in was left out. Scan it again.</source>
        <translation>系统丢失了 %1 的部分按键：它们所在的条码已略去。请再扫描一次。</translation>
    </message>
    <message>
        <source>a name as listed, a path, usb:VID:PID, input:VID:PID, tcp://HOST:PORT</source>
        <translation>列表中的名称、路径、usb:VID:PID、input:VID:PID 或 tcp://主机:端口</translation>
    </message>
    <message>
        <source>Scanner&apos;s &amp;layout:</source>
        <translation>扫描器的键盘布局(&amp;L)：</translation>
    </message>
    <message>
        <source>us (for an input: port, a keyboard-mode scanner)</source>
        <translation>us（用于 input: 端口，即键盘模式的扫描器）</translation>
    </message>
    <message>
        <source>a udev rule that tags the scanner uaccess (see the manual)</source>
        <translation>一条给扫描器加上 uaccess 标记的 udev 规则（见手册）</translation>
    </message>
    <message>
        <source>no input device %1 is plugged in</source>
        <translation>没有插入输入设备 %1</translation>
    </message>
    <message>
        <source>Fyro may not read %1. This rule gives the user at the seat this scanner alone: %2, in /etc/udev/rules.d/70-fyro-scanner.rules; then plug it in again</source>
        <translation>Fyro 无权读取 %1。下面这条规则只把这个扫描器交给座席上的用户：%2，放在 /etc/udev/rules.d/70-fyro-scanner.rules 中，然后重新插入扫描器</translation>
    </message>
    <message>
        <source>another program has taken %1 for itself</source>
        <translation>另一个程序已独占 %1</translation>
    </message>
    <message>
        <source>As&amp;k now</source>
        <translation>立即询问(&amp;K)</translation>
    </message>
    <message>
        <source>%1 did not answer its question within %2 ms.</source>
        <translation>%1 在 %2 毫秒内没有回答询问。</translation>
    </message>
    <message>
        <source>As&amp;k it:</source>
        <translation>询问内容(&amp;K)：</translation>
    </message>
    <message>
        <source>nothing: it sends by itself</source>
        <translation>无：读码器自己发送</translation>
    </message>
    <message>
        <source>Ask e&amp;very (ms):</source>
        <translation>询问间隔（毫秒）(&amp;V)：</translation>
    </message>
    <message>
        <source>only on Ask now</source>
        <translation>只在“立即询问”时</translation>
    </message>
    <message>
        <source>no HID POS scanner %1 is plugged in</source>
        <translation>没有插入 HID POS 扫描器 %1</translation>
    </message>
    <message>
        <source>Fyro may not read %1: a udev rule such as SUBSYSTEM==&quot;hidraw&quot;, ATTRS{idVendor}==&quot;VID&quot;, ATTRS{idProduct}==&quot;PID&quot;, TAG+=&quot;uaccess&quot; gives the user at the seat this scanner alone (see the manual)</source>
        <translation>Fyro 无权读取 %1：一条 udev 规则，例如 SUBSYSTEM==&quot;hidraw&quot;, ATTRS{idVendor}==&quot;VID&quot;, ATTRS{idProduct}==&quot;PID&quot;, TAG+=&quot;uaccess&quot;，只把这个扫描器交给座席上的用户（见手册）</translation>
    </message>
    <message>
        <source>Fyro may not read %1; add: %2</source>
        <translation>Fyro 无权读取 %1；请添加：%2</translation>
    </message>
    <message>
        <source>The system&apos;s &amp;journal:</source>
        <translation>系统日志(&amp;J)：</translation>
    </message>
    <message>
        <source>nothing: 1 each code&apos;s record, codes with the code itself</source>
        <translation>不写入：1 写入每个条码的记录，codes 连同条码本身</translation>
    </message>
    <message numerus="yes">
        <source>%n code(s) waiting</source>
        <translation>
            <numerusform>%n 个条码在等待</numerusform>
        </translation>
    </message>
    <message>
        <source>Set by your administrator</source>
        <translation>由管理员设置</translation>
    </message>
    <message>
        <source>%1/%2 in fyro.ini is set by your administrator (%3): yours is not taken.</source>
        <translation>fyro.ini 中的 %1/%2 由管理员设置（%3）：不采用你的值。</translation>
    </message>
    <message numerus="yes">
        <source>The outbox is full: the oldest %n code(s) in it were dropped, not sent on.</source>
        <translation>
            <numerusform>发件箱已满：其中最早的 %n 个条码已丢弃，未发送。</numerusform>
        </translation>
    </message>
    <message>
        <source>A code could not be put in the outbox (%1): it is not sent on.</source>
        <translation>无法把条码放入发件箱（%1）：它不会被发送。</translation>
    </message>
    <message>
        <source>The outbox could not be written (%1): a code may be sent twice.</source>
        <translation>无法写入发件箱（%1）：某个条码可能会发送两次。</translation>
    </message>
    <message>
        <source>The server at %1 takes the codes again.</source>
        <translation>位于 %1 的服务器重新接收条码了。</translation>
    </message>
    <message>
        <source>The server at %1 does not take the codes (%2): they wait in the outbox, and are sent when it does.</source>
        <translation>位于 %1 的服务器不接收条码（%2）：它们在发件箱中等待，服务器接收时再发送。</translation>
    </message>
    <message>
        <source>[forward] %1 in fyro.ini is not known: it is left out.</source>
        <translation>fyro.ini 中的 [forward] %1 未知：已忽略。</translation>
    </message>
    <message>
        <source>Codes cannot be sent on to %1 (%2): none is.</source>
        <translation>条码无法发送到 %1（%2）：不发送任何条码。</translation>
    </message>
    <message>
        <source>%1 is none of both, keys and forward</source>
        <translation>%1 不是 both、keys 或 forward</translation>
    </message>
</context>
</TS>
