#include "vault/export/page_assets.hpp"

namespace quillnest::vault {

// The page CSS of the application must not give a deck rounded corners or
// shadows, hence the forced reset. Latin-style negative tracking is left
// out of the titles: it does not suit Chinese. A slide body centres what
// fits and scrolls what does not, from its top: plain centring would push
// the start of a long slide up under its header, out of reach. Code boxes
// are light: an export carries the light highlight colours, in any scheme,
// which read on them. The cover shows its blocks in the note's order, the
// title first; what follows it is set small, but code and tables keep their
// size and their whole width. A task item shows its box, not a bullet too.
const std::string_view kDeckCss = R"css(
:root{--ikb:#002FA7;--paper:#fafaf8;--ink:#0a0a0a;--swiss:"Inter Tight",Inter,"Helvetica Neue",Helvetica,Arial,"PingFang SC","Hiragino Sans GB","Microsoft YaHei",sans-serif;--mono:"JetBrains Mono","SF Mono",ui-monospace,SFMono-Regular,Menlo,monospace}
*,*::before,*::after{border-radius:0!important;box-shadow:none!important}
html{scroll-behavior:smooth}
@media (prefers-reduced-motion:reduce){html{scroll-behavior:auto}}
body{margin:0;background:var(--ink);font-family:var(--swiss);-webkit-font-smoothing:antialiased;-moz-osx-font-smoothing:grayscale}
.deck{display:grid;gap:32px;padding:32px;justify-items:center}
.slide{position:relative;box-sizing:border-box;width:100%;max-width:1280px;aspect-ratio:16/9;padding:3.4% 4.6%;overflow:hidden;color:var(--ink);background:var(--paper);display:grid;grid-template-rows:auto minmax(0,1fr) auto}
.sl-top,.sl-bot{display:grid;grid-template-columns:repeat(16,minmax(0,1fr));gap:0;align-items:baseline;font-family:var(--mono);font-size:11px;letter-spacing:.18em;text-transform:uppercase;opacity:.55}
.sl-top{border-bottom:1px solid currentColor;padding-bottom:10px}
.sl-bot{border-top:1px solid currentColor;padding-top:10px}
.sl-top>span:first-child,.sl-bot>span:first-child{grid-column:1/10;white-space:nowrap;overflow:hidden;text-overflow:ellipsis}
.sl-top>span:nth-child(2){grid-column:10/13;text-align:center}
.sl-top>span:nth-child(3),.sl-bot>span:nth-child(2){grid-column:13/17;text-align:right}
.sl-body{display:grid;grid-template-columns:repeat(16,minmax(0,1fr));gap:0;align-content:safe center;min-width:0;min-height:0;overflow:auto;padding:12px 0}
.sl-body>*{grid-column:1/-1;margin:0 0 .7em;min-width:0}
.sl-body>:last-child{margin-bottom:0}
.sl-body>p,.sl-body>ul,.sl-body>ol,.sl-body>blockquote{grid-column:1/11}
.sl-body>pre,.sl-body>table{grid-column:1/13}
.sl-body h1,.sl-body h2{font-weight:800;letter-spacing:0;line-height:1.12;font-size:clamp(24px,3.4vw,56px);margin:0 0 .5em}
.sl-body h3,.sl-body h4,.sl-body h5,.sl-body h6{font-size:clamp(15px,1.35vw,21px);font-weight:700;letter-spacing:0;margin:.9em 0 .3em}
.sl-body p{font-size:clamp(14px,1.2vw,18px);line-height:1.62}
.sl-body ul,.sl-body ol{list-style:revert;font-size:clamp(14px,1.2vw,18px);line-height:1.62;padding-left:1.15em}
.sl-body li{display:list-item;margin:.2em 0}
.sl-body li::marker{color:var(--ikb)}
.sl-body li::before{content:none}
.sl-body li:has(>input[type=checkbox]){list-style:none}
.sl-body li>input[type=checkbox]{margin:0 .5em 0 -1.3em;accent-color:var(--ikb)}
.sl-body strong{font-weight:800}
.sl-body em{font-style:italic}
.sl-body a{color:var(--ikb);text-decoration:none;border-bottom:1px solid currentColor}
.sl-body blockquote{margin-left:0;padding:.1em 0 .1em 1em;border-left:2px solid var(--ikb);color:#444}
.sl-body code{font-family:var(--mono);font-size:.85em}
.sl-body pre{background:#f1f1ed;color:#1a1a1a;border-left:3px solid var(--ikb);padding:14px 16px;overflow:auto;line-height:1.5;font-size:clamp(11px,.85vw,14px)}
.sl-body pre code{color:inherit;background:none;font-size:1em}
.sl-body table{border-collapse:collapse;width:100%;font-size:clamp(11px,.85vw,14px)}
.sl-body th,.sl-body td{border-bottom:1px solid var(--ink);padding:6px 10px 6px 0;text-align:left}
.sl-body th{border-bottom-width:2px;font-weight:700;letter-spacing:.04em;text-transform:uppercase;font-size:.9em}
.sl-body img{max-width:100%;max-height:34vh;object-fit:contain}
.sl-body hr{border:0;border-top:1px solid var(--ink)}
.slide.cover{background:var(--ikb);color:var(--paper)}
.slide.cover .sl-body{display:flex;flex-direction:column;justify-content:safe flex-end;gap:18px;padding-bottom:2%}
.slide.cover .sl-body>*{font-size:clamp(13px,1.15vw,18px);line-height:1.6;opacity:.92;max-width:44ch;margin:0}
.slide.cover .sl-body>h1{font-weight:800;letter-spacing:0;line-height:1.06;font-size:clamp(34px,6.2vw,104px);opacity:1;max-width:none}
.slide.cover .sl-body>pre,.slide.cover .sl-body>table{flex:none;font-size:clamp(11px,.85vw,14px);line-height:1.5;opacity:1;max-width:none;width:100%;box-sizing:border-box}
.slide.cover .sl-body blockquote{color:currentColor;border-left-color:currentColor}
.slide.cover .sl-body a{color:currentColor}
@media (max-width:900px){.deck{padding:12px;gap:16px}.slide{padding:5% 6%}}
@page{size:landscape;margin:0}
@media print{body{background:#fff}.deck{display:block;gap:0;padding:0}.slide{width:100vw;max-width:none;height:100vh;aspect-ratio:auto;break-after:page;page-break-after:always}.slide:last-child{break-after:auto;page-break-after:auto}}
)css";

// At the end of a scrolled deck the last slide is the current one: when the
// viewport is taller than a slide it can never reach the top, and stepping
// back from it would skip a slide.
const std::string_view kDeckScript = R"js(
(function(){
var slides=Array.prototype.slice.call(document.querySelectorAll('.slide'));
if(!slides.length)return;
function current(){
if(window.scrollY>0&&window.innerHeight+window.scrollY>=document.documentElement.scrollHeight-4)return slides.length-1;
var at=0;
slides.forEach(function(s,i){if(s.getBoundingClientRect().top<=8)at=i;});
return at;
}
function go(n){
n=Math.max(0,Math.min(n,slides.length-1));
slides[n].scrollIntoView({block:'start'});
history.replaceState(history.state,'','#s'+(n+1));
}
document.addEventListener('keydown',function(e){
if(e.metaKey||e.ctrlKey||e.altKey)return;
var k=e.key,step=0;
if(k==='ArrowRight'||k==='PageDown'||k===' '||k==='Spacebar')step=1;
else if(k==='ArrowLeft'||k==='PageUp')step=-1;
if(!step)return;
e.preventDefault();
go(current()+step);
});
})();
)js";

}  // namespace quillnest::vault
