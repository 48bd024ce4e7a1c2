<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>Cards</name>
    <message>
        <source>手动设置了判定和星级</source>
        <translation>Verdict and stars set by hand</translation>
    </message>
    <message>
        <source>手动设置了判定</source>
        <translation>Verdict set by hand</translation>
    </message>
    <message>
        <source>手动设置了星级</source>
        <translation>Stars set by hand</translation>
    </message>
    <message>
        <source>未评分</source>
        <translation>Unrated</translation>
    </message>
    <message>
        <source>%1  分数 %2</source>
        <translation>%1  score %2</translation>
    </message>
    <message>
        <source>手动</source>
        <translation>By hand</translation>
    </message>
    <message>
        <source>无标签</source>
        <translation>No tags</translation>
    </message>
    <message>
        <source>,</source>
        <translation>, </translation>
    </message>
</context>
<context>
    <name>Dialogs</name>
    <message>
        <source>技术细节：%1</source>
        <translation>Technical details: %1</translation>
    </message>
</context>
<context>
    <name>Labels</name>
    <message>
        <source>无颜色标签</source>
        <translation>No colour label</translation>
    </message>
    <message>
        <source>红色</source>
        <translation>Red</translation>
    </message>
    <message>
        <source>黄色</source>
        <translation>Yellow</translation>
    </message>
    <message>
        <source>绿色</source>
        <translation>Green</translation>
    </message>
    <message>
        <source>蓝色</source>
        <translation>Blue</translation>
    </message>
</context>
<context>
    <name>Marks</name>
    <message>
        <source>闭眼</source>
        <translation>Eyes closed</translation>
    </message>
    <message>
        <source>脸部失焦</source>
        <translation>Soft face</translation>
    </message>
    <message>
        <source>眼睛未判断</source>
        <translation>Eyes not judged</translation>
    </message>
    <message>
        <source>睁眼</source>
        <translation>Eyes open</translation>
    </message>
    <message>
        <source>%1 · 脸部失焦</source>
        <translation>%1 · soft face</translation>
    </message>
    <message>
        <source>跑焦</source>
        <translation>Out of focus</translation>
    </message>
    <message>
        <source>最清晰区域 · 跑焦</source>
        <translation>Sharpest area · out of focus</translation>
    </message>
    <message>
        <source>最清晰区域</source>
        <translation>Sharpest area</translation>
    </message>
</context>
<context>
    <name>UserErrors</name>
    <message>
        <source>输出文件夹在原图文件夹里面，导出的副本会混进原图。请选择原图文件夹以外的输出文件夹。</source>
        <translation>The output folder is inside the photo folder, so the exported copies would mix with the originals. Choose an output folder outside the photo folder.</translation>
    </message>
    <message>
        <source>输出文件夹包含原图文件夹，导出的副本会混进原图。请选择原图文件夹以外的输出文件夹。</source>
        <translation>The output folder contains the photo folder, so the exported copies would mix with the originals. Choose an output folder outside the photo folder.</translation>
    </message>
    <message>
        <source>同名文件是一张原图，没有覆盖它。</source>
        <translation>A file of that name is one of your originals; it was not overwritten.</translation>
    </message>
    <message>
        <source>输出文件夹里已有同名的其他文件，没有覆盖它。</source>
        <translation>The output folder already holds another file of that name; it was not overwritten.</translation>
    </message>
    <message>
        <source>XMP 文件名会超过文件系统允许的 255 字节，没有写入；改用“IMG_0001.xmp”命名可以写入。</source>
        <translation>The XMP file name would be longer than the 255 bytes the file system allows, so it was not written; naming it like &quot;IMG_0001.xmp&quot; would work.</translation>
    </message>
    <message>
        <source>这个 XMP 文件会超过 16 MB，编辑软件一般不会写这么大的 XMP，没有改动它。</source>
        <translation>This XMP file would grow beyond 16 MB, far larger than editors write; it was left unchanged.</translation>
    </message>
    <message>
        <source>这个 XMP 文件是只读的，没有改动它。</source>
        <translation>This XMP file is read-only; it was left unchanged.</translation>
    </message>
    <message>
        <source>这个 XMP 文件还有另一个名字（硬链接），改写会把两者分开，没有改动它。</source>
        <translation>This XMP file has a second name (a hard link) and rewriting it would split the two; it was left unchanged.</translation>
    </message>
    <message>
        <source>这个 XMP 文件属于另一个用户或组，改写会改变归属，没有改动它。</source>
        <translation>This XMP file belongs to another user or group and rewriting it would change its owner; it was left unchanged.</translation>
    </message>
    <message>
        <source>这个 XMP 文件带有文档类型声明（&lt;!DOCTYPE&gt;），其中的实体无法安全改写，没有改动它。</source>
        <translation>This XMP file has a document type declaration (&lt;!DOCTYPE&gt;) whose entities cannot be rewritten safely; it was left unchanged.</translation>
    </message>
    <message>
        <source>这个 XMP 文件的星级或关键词不是能安全修改的写法，没有改动它。</source>
        <translation>The stars or keywords in this XMP file are written in a form that cannot be changed safely; it was left unchanged.</translation>
    </message>
    <message>
        <source>找不到原图文件夹，请检查路径是否存在。</source>
        <translation>The photo folder was not found. Check that the path exists.</translation>
    </message>
    <message>
        <source>系统没有可以打开它的程序（需要 xdg-open）。</source>
        <translation>The system has no program to open it (xdg-open is needed).</translation>
    </message>
    <message>
        <source>找不到文件或文件夹。</source>
        <translation>The file or folder was not found.</translation>
    </message>
    <message>
        <source>没有权限读取或写入这个位置。</source>
        <translation>You have no permission to read or write this location.</translation>
    </message>
    <message>
        <source>这个位置只读，无法写入。</source>
        <translation>This location is read-only and cannot be written.</translation>
    </message>
    <message>
        <source>磁盘空间不足。</source>
        <translation>The disk is full.</translation>
    </message>
    <message>
        <source>另一个 Velmora 正在写入目录，等它完成后再试。没有改动任何内容。</source>
        <translation>Another Velmora is writing the catalogue. Try again when it has finished; nothing was changed.</translation>
    </message>
    <message>
        <source>筛选结果正被另一个程序使用，请稍后再试。</source>
        <translation>The culling results are in use by another program. Try again shortly.</translation>
    </message>
    <message>
        <source>路径中有一个不是文件夹的文件。</source>
        <translation>Part of the path is a file, not a folder.</translation>
    </message>
</context>
<context>
    <name>velmora::desktop::Actions</name>
    <message>
        <source>%1（%2）</source>
        <translation>%1 (%2)</translation>
    </message>
    <message>
        <source>精选</source>
        <translation>Pick</translation>
    </message>
    <message>
        <source>较差</source>
        <translation>Weak</translation>
    </message>
    <message>
        <source>空镜</source>
        <translation>Empty scene</translation>
    </message>
    <message>
        <source>废片</source>
        <translation>Reject</translation>
    </message>
    <message>
        <source>1 星</source>
        <translation>1 star</translation>
    </message>
    <message>
        <source>2 星</source>
        <translation>2 stars</translation>
    </message>
    <message>
        <source>3 星</source>
        <translation>3 stars</translation>
    </message>
    <message>
        <source>4 星</source>
        <translation>4 stars</translation>
    </message>
    <message>
        <source>5 星</source>
        <translation>5 stars</translation>
    </message>
    <message>
        <source>恢复扫描星级</source>
        <translation>Restore the scan&apos;s stars</translation>
    </message>
    <message>
        <source>红色标签</source>
        <translation>Red label</translation>
    </message>
    <message>
        <source>黄色标签</source>
        <translation>Yellow label</translation>
    </message>
    <message>
        <source>绿色标签</source>
        <translation>Green label</translation>
    </message>
    <message>
        <source>蓝色标签</source>
        <translation>Blue label</translation>
    </message>
    <message>
        <source>清除颜色标签</source>
        <translation>Clear colour label</translation>
    </message>
    <message>
        <source>勾选 / 取消勾选</source>
        <translation>Tick / untick</translation>
    </message>
    <message>
        <source>放大查看 / 返回网格</source>
        <translation>Loupe / back to grid</translation>
    </message>
    <message>
        <source>对比同组</source>
        <translation>Compare the group</translation>
    </message>
    <message>
        <source>保留这张</source>
        <translation>Keep this one</translation>
    </message>
    <message>
        <source>100% / 适合窗口</source>
        <translation>100% / fit to window</translation>
    </message>
    <message>
        <source>直方图</source>
        <translation>Histogram</translation>
    </message>
    <message>
        <source>高光 / 暗部溢出</source>
        <translation>Clipped highlights / shadows</translation>
    </message>
    <message>
        <source>人脸框</source>
        <translation>Face boxes</translation>
    </message>
    <message>
        <source>最清晰区域框</source>
        <translation>Sharpest area box</translation>
    </message>
    <message>
        <source>撤销</source>
        <translation>Undo</translation>
    </message>
    <message>
        <source>重做</source>
        <translation>Redo</translation>
    </message>
    <message>
        <source>快捷键</source>
        <translation>Keyboard shortcuts</translation>
    </message>
    <message>
        <source>自动前进</source>
        <translation>Auto-advance</translation>
    </message>
    <message>
        <source>清除手动调整</source>
        <translation>Clear hand changes</translation>
    </message>
    <message>
        <source>上一张</source>
        <translation>Previous photo</translation>
    </message>
    <message>
        <source>下一张</source>
        <translation>Next photo</translation>
    </message>
    <message>
        <source>显示 / 隐藏胶片条</source>
        <translation>Show / hide filmstrip</translation>
    </message>
    <message>
        <source>翻页时保持缩放和位置</source>
        <translation>Keep zoom and position between photos</translation>
    </message>
    <message>
        <source>关闭帮助 / 返回网格</source>
        <translation>Close help / back to grid</translation>
    </message>
    <message>
        <source>搜索文件名或文件夹</source>
        <translation>Search file names or folders</translation>
    </message>
    <message>
        <source>隐藏 / 显示侧栏</source>
        <translation>Hide / show sidebar</translation>
    </message>
    <message>
        <source>放大卡片</source>
        <translation>Larger cards</translation>
    </message>
    <message>
        <source>缩小卡片</source>
        <translation>Smaller cards</translation>
    </message>
    <message>
        <source>%1&#x3000;%2</source>
        <translation>%1 – %2</translation>
    </message>
    <message>
        <source>方向键 / Home / End / PageUp / PageDown&#x3000;在网格中移动</source>
        <translation>Arrows / Home / End / PageUp / PageDown – move in the grid</translation>
    </message>
    <message>
        <source>Ctrl+1 … Ctrl+%1&#x3000;%2</source>
        <translation>Ctrl+1 … Ctrl+%1 – %2</translation>
    </message>
    <message>
        <source>、</source>
        <translation>, </translation>
    </message>
</context>
<context>
    <name>velmora::desktop::CompareView</name>
    <message>
        <source>组内最佳</source>
        <translation>Keeper</translation>
    </message>
</context>
<context>
    <name>velmora::desktop::DesktopApp</name>
    <message>
        <source>自动前进：开</source>
        <translation>Auto-advance: on</translation>
    </message>
    <message>
        <source>自动前进：关</source>
        <translation>Auto-advance: off</translation>
    </message>
    <message>
        <source>清除手动调整</source>
        <translation>Clear hand changes</translation>
    </message>
    <message>
        <source>恢复扫描星级</source>
        <translation>Restore the scan&apos;s stars</translation>
    </message>
    <message>
        <source>这张照片不在任何重复或相似组中。</source>
        <translation>This photo is in no duplicate or similar group.</translation>
    </message>
    <message>
        <source>保留这张</source>
        <translation>Keep this one</translation>
    </message>
    <message>
        <source>准备就绪</source>
        <translation>Ready</translation>
    </message>
    <message>
        <source>选择原图文件夹</source>
        <translation>Choose the photo folder</translation>
    </message>
    <message>
        <source>选择输出文件夹</source>
        <translation>Choose the output folder</translation>
    </message>
    <message>
        <source>请拖入文件夹：“%1”不是文件夹。</source>
        <translation>Drop a folder: &quot;%1&quot; is not a folder.</translation>
    </message>
    <message>
        <source>原图文件夹已设为 %1。</source>
        <translation>Photo folder set to %1.</translation>
    </message>
    <message>
        <source>操作没有完成，窗口保持原样。</source>
        <translation>The action did not finish; the window is as it was.</translation>
    </message>
    <message>
        <source>操作失败</source>
        <translation>Action failed</translation>
    </message>
    <message>
        <source>请选择输出文件夹</source>
        <translation>Choose an output folder</translation>
    </message>
    <message>
        <source>请先点击“选择”，授权导出图片的输出文件夹。</source>
        <translation>First click &quot;Choose&quot; to give access to the folder the photos are exported to.</translation>
    </message>
    <message>
        <source>请先选择输出文件夹。</source>
        <translation>Choose an output folder first.</translation>
    </message>
    <message>
        <source>不能导出到这个文件夹</source>
        <translation>Cannot export to this folder</translation>
    </message>
    <message>
        <source>没有勾选</source>
        <translation>Nothing ticked</translation>
    </message>
    <message>
        <source>先勾选要导出的图片。</source>
        <translation>Tick the photos to export first.</translation>
    </message>
    <message>
        <source>已导出勾选 %1，原图未删除。</source>
        <translation>Exported the ticked photos: %1. The originals were not deleted.</translation>
    </message>
    <message>
        <source>没有图片</source>
        <translation>No photos</translation>
    </message>
    <message>
        <source>当前分类没有可导出的图片。</source>
        <translation>This view has no photos to export.</translation>
    </message>
    <message>
        <source>已导出 %1 %2，原图未删除。</source>
        <translation>Exported %2 into &quot;%1&quot;. The originals were not deleted.</translation>
    </message>
    <message>
        <source>当前没有可导出的图片。</source>
        <translation>There are no photos to export.</translation>
    </message>
    <message>
        <source>已导出%1 %2，原图未删除。</source>
        <translation>Exported %2 into &quot;%1&quot;. The originals were not deleted.</translation>
    </message>
    <message>
        <source>已按分类导出 %1，原图未删除。</source>
        <translation>Exported by category: %1. The originals were not deleted.</translation>
    </message>
    <message>
        <source>当前分类没有可写入 XMP 的图片。</source>
        <translation>This view has no photos to write XMP for.</translation>
    </message>
    <message>
        <source>将在原图旁为%1新建 %2 个、更新 %3 个 XMP 文件。

只写 .xmp 文件，不改动任何照片；已有的 XMP 只改星级和关键词，其余内容原样保留。</source>
        <translation>This creates %2 and updates %3 XMP files beside the originals for %1.

Only .xmp files are written and no photo is changed; in an existing XMP only the stars and keywords change, everything else stays as it is.</translation>
    </message>
    <message>
        <source>

%1 个 XMP 已是当前的星级和关键词，不会改动。</source>
        <translation>

%1 XMP files already hold the current stars and keywords and stay as they are.</translation>
    </message>
    <message>
        <source>

%1 个 XMP 文件不能写入，将原样保留，写入后会列出原因。</source>
        <translation>

%1 XMP files cannot be written and stay as they are; the reasons are listed after writing.</translation>
    </message>
    <message>
        <source>

%1 张图片不写入：与别的图片同名（改用“XMP 逐个文件”可各写一个），或原图已不在。</source>
        <translation>

%1 photos get no XMP: they share a name with another photo (&quot;XMP per file&quot; writes one for each), or the original is gone.</translation>
    </message>
    <message>
        <source>写入 XMP</source>
        <translation>Write XMP</translation>
    </message>
    <message>
        <source>已写入 XMP：新建 %1 个，更新 %2 个，%3 个无需改动，照片未改动。</source>
        <translation>XMP written: %1 created, %2 updated, %3 already current; no photo was changed.</translation>
    </message>
    <message>
        <source>%1 个没有写入。</source>
        <translation> %1 not written.</translation>
    </message>
    <message>
        <source>部分 XMP 没有写入</source>
        <translation>Some XMP files were not written</translation>
    </message>
    <message>
        <source>无法写入。</source>
        <translation>Could not be written.</translation>
    </message>
    <message>
        <source>正在导出，原图不会被删除或移动...</source>
        <translation>Exporting; the originals are never deleted or moved...</translation>
    </message>
    <message>
        <source>导出没有开始，没有复制任何文件。</source>
        <translation>The export did not start; no file was copied.</translation>
    </message>
    <message>
        <source>导出失败</source>
        <translation>Export failed</translation>
    </message>
    <message>
        <source>已停止导出：已复制 %1，原图未删除。</source>
        <translation>Export stopped: %1 copied. The originals were not deleted.</translation>
    </message>
    <message>
        <source>部分图片没有导出</source>
        <translation>Some photos were not exported</translation>
    </message>
    <message>
        <source>无法复制。</source>
        <translation>Could not be copied.</translation>
    </message>
    <message>
        <source>本地桌面筛图工具</source>
        <translation>Photo culling on your desktop</translation>
    </message>
    <message>
        <source>原图文件夹</source>
        <translation>Photo folder</translation>
    </message>
    <message>
        <source>输出文件夹</source>
        <translation>Output folder</translation>
    </message>
    <message>
        <source>相似严格度</source>
        <translation>Similarity strictness</translation>
    </message>
    <message>
        <source>包含子文件夹</source>
        <translation>Include subfolders</translation>
    </message>
    <message>
        <source>RAW+JPEG 合为一张</source>
        <translation>RAW+JPEG as one photo</translation>
    </message>
    <message>
        <source>同名的 RAW 与 JPEG 算作一张照片，RAW 随 JPEG 一起评定和导出</source>
        <translation>A RAW and a JPEG of the same name count as one photo; the RAW is judged and exported with the JPEG</translation>
    </message>
    <message>
        <source>连拍合组</source>
        <translation>Group bursts</translation>
    </message>
    <message>
        <source>同一台相机在同一文件夹中相隔不超过 2 秒连续拍下的同一场景，合为一个相似组，一起比较</source>
        <translation>Frames of one scene taken by the same camera in the same folder no more than 2 seconds apart form one similar group and are compared together</translation>
    </message>
    <message>
        <source>停止筛选</source>
        <translation>Stop culling</translation>
    </message>
    <message>
        <source>选择</source>
        <translation>Choose</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>导出时附带 XMP</source>
        <translation>Export with XMP</translation>
    </message>
    <message>
        <source>每个导出的副本旁写一个 XMP 文件：星级、废片标记、分类和标签，编辑软件可直接读取</source>
        <translation>Writes an XMP file beside each exported copy with its stars, reject flag, category and tags, ready for your editor</translation>
    </message>
    <message>
        <source>XMP 通用</source>
        <translation>XMP shared</translation>
    </message>
    <message>
        <source>XMP 逐个文件</source>
        <translation>XMP per file</translation>
    </message>
    <message>
        <source>一张照片一个 XMP，以 RAW 文件命名，JPEG 与它共用：</source>
        <translation>One XMP per photo, named after the RAW file and shared by the JPEG: </translation>
    </message>
    <message>
        <source>每个文件各一个 XMP，RAW+JPEG 的 JPEG 也有，按文件读取 XMP 的编辑软件能读到废片标记：</source>
        <translation>One XMP for each file, the JPEG of a RAW+JPEG pair too, so editors that read XMP per file see the reject flag: </translation>
    </message>
    <message>
        <source>XMP 的写法：通用（IMG_0001.xmp，多数编辑软件读取）或逐个文件（IMG_0001.JPG.xmp 与 IMG_0001.DNG.xmp）</source>
        <translation>How XMP files are named: shared (IMG_0001.xmp, read by most editors) or per file (IMG_0001.JPG.xmp and IMG_0001.DNG.xmp)</translation>
    </message>
    <message>
        <source>在原图旁为勾选的图片（未勾选时为当前分类）写入 XMP，只写 .xmp 文件，不改动照片</source>
        <translation>Writes XMP beside the originals of the ticked photos (of the current view when none is ticked); only .xmp files are written, no photo is changed</translation>
    </message>
    <message>
        <source>全部</source>
        <translation>All</translation>
    </message>
    <message>
        <source>搜索文件名或文件夹</source>
        <translation>Search file names or folders</translation>
    </message>
    <message>
        <source>已手动设定判定、星级或颜色标签的图片</source>
        <translation>Photos whose verdict, stars or colour label you set by hand</translation>
    </message>
    <message>
        <source>查看无法读取的文件</source>
        <translation>Show unreadable files</translation>
    </message>
    <message>
        <source>卡片大小（Ctrl+= 放大，Ctrl+- 缩小）</source>
        <translation>Card size (Ctrl+= larger, Ctrl+- smaller)</translation>
    </message>
    <message>
        <source>筛选结果</source>
        <translation>Culling results</translation>
    </message>
    <message>
        <source>已审 %1 / %2</source>
        <translation>Reviewed %1 / %2</translation>
    </message>
    <message>
        <source>还没有筛选结果。
在左侧选择原图文件夹后点击“开始筛选”，也可以先载入 Tamsel 演示数据看看。</source>
        <translation>No culling results yet.
Choose a photo folder on the left and click &quot;Start culling&quot;, or load the Tamsel demo to have a look first.</translation>
    </message>
    <message>
        <source>没有文件名或文件夹包含“%1”的图片。</source>
        <translation>No photo has &quot;%1&quot; in its file name or folder.</translation>
    </message>
    <message>
        <source>、</source>
        <translation>, </translation>
    </message>
    <message>
        <source>这个分类里还没有图片。</source>
        <translation>No photos in this view yet.</translation>
    </message>
    <message>
        <source>，其中 %1 张带 RAW</source>
        <translation>, %1 with RAW</translation>
    </message>
    <message>
        <source>，未检查人脸（人脸模型不可用）</source>
        <translation>, faces not checked (the face model is unavailable)</translation>
    </message>
    <message>
        <source>。</source>
        <translation>.</translation>
    </message>
    <message>
        <source>这个文件夹里没有照片，它的子文件夹里有 %1 张。</source>
        <translation>This folder holds no photos; its subfolders hold %1. </translation>
    </message>
    <message>
        <source>包含子文件夹一起筛选吗？</source>
        <translation>Cull the subfolders too?</translation>
    </message>
    <message>
        <source>打开“包含子文件夹”即可筛选它们。</source>
        <translation>Turn on &quot;Include subfolders&quot; to cull them.</translation>
    </message>
    <message>
        <source>请选择原图文件夹</source>
        <translation>Choose a photo folder</translation>
    </message>
    <message>
        <source>请先点击“选择”，授权要筛选的原图文件夹。</source>
        <translation>First click &quot;Choose&quot; to give access to the photo folder to cull.</translation>
    </message>
    <message>
        <source>请先选择原图文件夹。</source>
        <translation>Choose a photo folder first.</translation>
    </message>
    <message>
        <source>筛选中...</source>
        <translation>Culling...</translation>
    </message>
    <message>
        <source>正在筛选图片，原图不会被删除或移动...</source>
        <translation>Culling the photos; the originals are never deleted or moved...</translation>
    </message>
    <message>
        <source>演示数据不存在</source>
        <translation>No demo photos</translation>
    </message>
    <message>
        <source>Tamsel 演示数据没有打进软件。</source>
        <translation>The Tamsel demo photos were not packaged with the program.</translation>
    </message>
    <message>
        <source>载入演示数据</source>
        <translation>Load the demo</translation>
    </message>
    <message>
        <source>确认载入 Tamsel 演示数据？当前扫描结果会被替换，原图不会被删除。</source>
        <translation>Load the Tamsel demo? The current results are replaced; no original is deleted.</translation>
    </message>
    <message>
        <source>载入中...</source>
        <translation>Loading...</translation>
    </message>
    <message>
        <source>正在载入 Tamsel 演示数据...</source>
        <translation>Loading the Tamsel demo...</translation>
    </message>
    <message>
        <source>筛选没有完成，之前的结果保持不变。</source>
        <translation>The culling did not finish; the previous results are unchanged.</translation>
    </message>
    <message>
        <source>筛图失败</source>
        <translation>Culling failed</translation>
    </message>
    <message>
        <source>另一个筛选正在进行，请稍后再试。</source>
        <translation>Another culling is running. Try again shortly.</translation>
    </message>
    <message>
        <source>已停止筛选，结果未改变。</source>
        <translation>Culling stopped; the results are unchanged.</translation>
    </message>
    <message>
        <source>已载入 Tamsel 演示数据：</source>
        <translation>Tamsel demo loaded: </translation>
    </message>
    <message>
        <source>筛选完成：</source>
        <translation>Culling done: </translation>
    </message>
    <message>
        <source>无法读取的文件</source>
        <translation>Unreadable files</translation>
    </message>
    <message>
        <source>已勾选当前 %1 张。</source>
        <translation>Ticked all %1 in this view.</translation>
    </message>
    <message>
        <source>已清空勾选。</source>
        <translation>Ticks cleared.</translation>
    </message>
    <message>
        <source>点击“选择”授权原图文件夹</source>
        <translation>Click &quot;Choose&quot; to give access to the photo folder</translation>
    </message>
    <message>
        <source>点击“选择”授权输出文件夹</source>
        <translation>Click &quot;Choose&quot; to give access to the output folder</translation>
    </message>
    <message>
        <source>开始筛选</source>
        <translation>Start culling</translation>
    </message>
    <message>
        <source>载入 Tamsel 演示数据</source>
        <translation>Load the Tamsel demo</translation>
    </message>
    <message>
        <source>全选当前</source>
        <translation>Tick all</translation>
    </message>
    <message>
        <source>清空勾选</source>
        <translation>Clear ticks</translation>
    </message>
    <message>
        <source>勾选去重</source>
        <translation>Tick deduped</translation>
    </message>
    <message>
        <source>导出勾选</source>
        <translation>Export ticked</translation>
    </message>
    <message>
        <source>去重后全部</source>
        <translation>All, deduped</translation>
    </message>
    <message>
        <source>导出精选去重</source>
        <translation>Picks, deduped</translation>
    </message>
    <message>
        <source>导出当前</source>
        <translation>Export view</translation>
    </message>
    <message>
        <source>分类导出</source>
        <translation>By category</translation>
    </message>
    <message>
        <source>打开输出</source>
        <translation>Open output</translation>
    </message>
    <message>
        <source>界面语言 / Language</source>
        <translation>Language / 界面语言</translation>
    </message>
    <message>
        <source>界面语言已设为%1，下次启动 Velmora 时生效。</source>
        <translation>Interface language set to %1; it takes effect the next time Velmora starts.</translation>
    </message>
    <message numerus="yes">
        <source>已清除手动调整 %n 张。</source>
        <translation>
            <numerusform>Hand changes cleared from %n photo.</numerusform>
            <numerusform>Hand changes cleared from %n photos.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n 星</source>
        <translation>
            <numerusform>%n star</numerusform>
            <numerusform>%n stars</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>勾选的 %n 张图片</source>
        <translation>
            <numerusform>the ticked photo</numerusform>
            <numerusform>the %n ticked photos</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>“%1”的 %n 张图片</source>
        <translation>
            <numerusform>the photo in &quot;%1&quot;</numerusform>
            <numerusform>the %n photos in &quot;%1&quot;</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>以下 %n 个 XMP 文件没有写入，原有文件保持原样，照片未改动。</source>
        <translation>
            <numerusform>This XMP file was not written; the existing file is as it was and no photo was changed.</numerusform>
            <numerusform>These %n XMP files were not written; the existing files are as they were and no photo was changed.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n 张</source>
        <translation>
            <numerusform>%n photo</numerusform>
            <numerusform>%n photos</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>（另附 RAW 文件 %n 个）</source>
        <translation>
            <numerusform> (plus %n RAW file)</numerusform>
            <numerusform> (plus %n RAW files)</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>附 XMP %n 个。</source>
        <translation>
            <numerusform> %n XMP file beside it.</numerusform>
            <numerusform> %n XMP files beside them.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n 个文件复制失败。</source>
        <translation>
            <numerusform> %n file could not be copied.</numerusform>
            <numerusform> %n files could not be copied.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>以下 %n 个文件没有复制；已经导出的副本完好，原图未改动。</source>
        <translation>
            <numerusform>This file was not copied; the copies already made are whole and the originals were not changed.</numerusform>
            <numerusform>These %n files were not copied; the copies already made are whole and the originals were not changed.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n 张重复去重结果；每个重复/相似组只保留最佳。已勾选 %1 张。</source>
        <translation>
            <numerusform>%n photo without duplicates; each duplicate or similar group keeps only its best. %1 ticked.</numerusform>
            <numerusform>%n photos without duplicates; each duplicate or similar group keeps only its best. %1 ticked.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>这个分类的 %n 张图片都被筛选条件“%1”隐藏了。&lt;br&gt;&lt;a href=&quot;clear&quot;&gt;清除筛选条件&lt;/a&gt;</source>
        <translation>
            <numerusform>The photo of this view is hidden by the filters &quot;%1&quot;.&lt;br&gt;&lt;a href=&quot;clear&quot;&gt;Clear the filters&lt;/a&gt;</numerusform>
            <numerusform>All %n photos of this view are hidden by the filters &quot;%1&quot;.&lt;br&gt;&lt;a href=&quot;clear&quot;&gt;Clear the filters&lt;/a&gt;</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>，重复 %n 组</source>
        <translation>
            <numerusform>, %n duplicate group</numerusform>
            <numerusform>, %n duplicate groups</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>，相似 %n 组</source>
        <translation>
            <numerusform>, %n similar group</numerusform>
            <numerusform>, %n similar groups</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>，%n 个文件无法读取</source>
        <translation>
            <numerusform>, %n file unreadable</numerusform>
            <numerusform>, %n files unreadable</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>，保留手动调整 %n 张</source>
        <translation>
            <numerusform>, hand changes kept on %n photo</numerusform>
            <numerusform>, hand changes kept on %n photos</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>以下 %n 个文件无法读取，已跳过；原图没有改动。</source>
        <translation>
            <numerusform>This file could not be read and was skipped; the originals were not changed.</numerusform>
            <numerusform>These %n files could not be read and were skipped; the originals were not changed.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n 张图片，已勾选 %1 张。</source>
        <translation>
            <numerusform>%n photo, %1 ticked.</numerusform>
            <numerusform>%n photos, %1 ticked.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>已勾选去重结果 %n 张。</source>
        <translation>
            <numerusform>Ticked %n photo without duplicates.</numerusform>
            <numerusform>Ticked %n photos without duplicates.</numerusform>
        </translation>
    </message>
    <message>
        <source>Velmora输出</source>
        <translation>Velmora Output</translation>
    </message>
    <message>
        <source>确认清除所有手动设置的判定、星级和颜色标签？图片将恢复为筛选给出的结果，以后重新筛选也不再保留它们。</source>
        <translation>Clear every verdict, star rating and colour label set by hand? The photos go back to what the culling gave them, and later scans will not keep them either.</translation>
    </message>
</context>
<context>
    <name>velmora::desktop::ListingFilters</name>
    <message>
        <source>排序：质量</source>
        <translation>Sort: quality</translation>
    </message>
    <message>
        <source>排序：拍摄时间</source>
        <translation>Sort: capture time</translation>
    </message>
    <message>
        <source>排序：文件名</source>
        <translation>Sort: file name</translation>
    </message>
    <message>
        <source>全部星级</source>
        <translation>Any stars</translation>
    </message>
    <message>
        <source>5 星</source>
        <translation>5 stars</translation>
    </message>
    <message>
        <source>人脸不限</source>
        <translation>Any faces</translation>
    </message>
    <message>
        <source>闭眼或脸部失焦</source>
        <translation>Eyes closed or soft face</translation>
    </message>
    <message>
        <source>闭眼</source>
        <translation>Eyes closed</translation>
    </message>
    <message>
        <source>脸部失焦</source>
        <translation>Soft face</translation>
    </message>
    <message>
        <source>对焦不限</source>
        <translation>Any focus</translation>
    </message>
    <message>
        <source>跑焦</source>
        <translation>Out of focus</translation>
    </message>
    <message>
        <source>颜色不限</source>
        <translation>Any colour</translation>
    </message>
    <message numerus="yes">
        <source>%n 星以上</source>
        <translation>
            <numerusform>%n star and up</numerusform>
            <numerusform>%n stars and up</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>velmora::desktop::LoupeView</name>
    <message>
        <source>适合 · %1</source>
        <translation>Fit · %1</translation>
    </message>
    <message>
        <source>保持缩放</source>
        <translation>Keep zoom</translation>
    </message>
</context>
<context>
    <name>velmora::desktop::PhotoCanvas</name>
    <message>
        <source>无法显示这张照片：%1</source>
        <translation>This photo cannot be shown: %1</translation>
    </message>
    <message>
        <source>正在载入…</source>
        <translation>Loading…</translation>
    </message>
    <message>
        <source>正在载入原图…</source>
        <translation>Loading the original…</translation>
    </message>
</context>
<context>
    <name>velmora::desktop::PhotoInfo</name>
    <message>
        <source>无分组</source>
        <translation>No group</translation>
    </message>
    <message>
        <source>相似组</source>
        <translation>Similar group</translation>
    </message>
    <message>
        <source>同名副本组</source>
        <translation>Same-name copies</translation>
    </message>
    <message>
        <source>重复组</source>
        <translation>Duplicate group</translation>
    </message>
    <message>
        <source>%1（文件时间）</source>
        <translation>%1 (file time)</translation>
    </message>
    <message numerus="yes">
        <source>%1 · %n 张</source>
        <translation>
            <numerusform>%1 · %n photo</numerusform>
            <numerusform>%1 · %n photos</numerusform>
        </translation>
    </message>
</context>
</TS>
