/*
 * Holds the style sheet and the script that the reading page embeds. The script pairs contents
 * links with the first heading inside the block their fragment names, and skips links without one.
 * An observer keeps inBand up to date, scan picks the last listed heading in the band, and paint
 * moves the is-current class and can have reveal centre the link. A click sets paused through
 * hold, and scroll events restart its 220 ms timer, so headings passed on the way to the target
 * don't take the highlight. Class names and block ids must match the markup write_document_body
 * produces.
 */
#include "vault/export/page_assets.hpp"

namespace quillnest::vault {

// Sticky placement leaves 24px above the contents list, and the height limit of 100vh minus 48px
// leaves the same below, so a long list scrolls by itself. The current entry's bar sits 14px left
// of its link, which uses up the list's 14px left padding exactly; further out, the list's
// overflow would clip it. Sub-entries indent through padding, not margin, so their bar stays in
// the same column. At 820px or narrower and in print the list is hidden; reveal then returns
// early, since a hidden list measures zero height.
const std::string_view kDocumentCss = R"css(
:root{--doc-faint:#9aa0a6;--doc-rule:#e8eaed;--doc-card:#fff}
html{scroll-behavior:smooth}
@media (prefers-reduced-motion:reduce){html{scroll-behavior:auto}}
body{margin:0;-webkit-text-size-adjust:100%;text-size-adjust:100%;-webkit-font-smoothing:antialiased;-moz-osx-font-smoothing:grayscale}
.doc-shell{max-width:880px;margin:0 auto;padding:56px 28px 80px}
.doc-head{border-bottom:1px solid var(--doc-rule);padding-bottom:22px;margin-bottom:36px}
.doc-title{font-size:34px;line-height:1.2;margin:0 0 14px;letter-spacing:-.02em}
.doc-meta{display:flex;flex-wrap:wrap;gap:14px;align-items:center;color:var(--doc-faint);font-size:13px}
.doc-badge{background:var(--doc-card);border:1px solid var(--doc-rule);padding:2px 11px;border-radius:999px;font-weight:600}
.doc-layout{display:flex;gap:40px;align-items:flex-start}
.doc-toc{flex:0 0 190px;width:190px;position:sticky;top:24px;max-height:calc(100vh - 48px);overflow-y:auto;overscroll-behavior:contain;scrollbar-width:thin;scrollbar-color:var(--doc-rule) transparent;padding:0 8px 14px 14px;font-size:13px;border-left:2px solid var(--doc-rule)}
.doc-toc::-webkit-scrollbar{width:6px}
.doc-toc::-webkit-scrollbar-track{background:transparent}
.doc-toc::-webkit-scrollbar-thumb{background:var(--doc-rule);border-radius:3px}
.doc-toc b{display:block;margin-bottom:10px;font-size:11px;letter-spacing:.06em;text-transform:uppercase;color:var(--doc-faint)}
.toc-item{display:block;position:relative;margin:7px 0;color:var(--doc-faint);text-decoration:none;transition:color .18s ease}
.toc-item:hover{text-decoration:underline}
.toc-sub{padding-left:12px;font-size:12px}
.toc-item::before{content:"";position:absolute;left:-14px;top:-1px;bottom:-1px;width:2px;border-radius:1px;background:transparent;transition:background .18s ease}
.toc-item.is-current{color:inherit}
.toc-item.is-current::before{background:currentColor}
.blk{scroll-margin-top:20px}
.doc-foot{margin-top:56px;padding-top:18px;border-top:1px solid var(--doc-rule);color:var(--doc-faint);font-size:12px;text-align:center}
@media (max-width:820px){.doc-shell{padding:36px 18px 64px}.doc-layout{display:block}.doc-toc{display:none}.doc-title{font-size:27px}}
@media print{.doc-shell{max-width:none;padding:0}.doc-toc{display:none}.blk,.doc-head,.doc-foot{break-inside:avoid;page-break-inside:avoid}}
)css";

// Headings are observed rather than whole blocks: a long section's block
// stays in view long after its heading has gone, which would make the
// highlight lag. The band is the top 28% of the viewport. Reaching the end
// of the page scans too: the observer reports nothing there when the last
// heading never enters the band, and the short last section could never
// be highlighted.
const std::string_view kDocumentScript = R"js(
(function(){
var links=Array.prototype.slice.call(document.querySelectorAll('.toc-item'));
if(!links.length||!('IntersectionObserver' in window))return;
var pairs=[];
links.forEach(function(link){
var id=decodeURIComponent((link.getAttribute('href')||'').slice(1));
var block=id&&document.getElementById(id);
var heading=block&&block.querySelector('h1,h2,h3,h4,h5,h6');
if(heading)pairs.push({heading:heading,link:link});
});
if(!pairs.length)return;
var list=document.querySelector('.doc-toc');
var inBand=new Map(),current=null,paused=false,timer=0;
function reveal(link){
if(!list||list.scrollHeight<=list.clientHeight+1)return;
var top=list.scrollTop+(link.getBoundingClientRect().top-list.getBoundingClientRect().top)-(list.clientHeight-link.offsetHeight)/2;
list.scrollTop=Math.max(0,Math.min(top,list.scrollHeight-list.clientHeight));
}
function paint(link,follow){
if(link===current)return;
links.forEach(function(l){l.classList.toggle('is-current',l===link);});
current=link;
if(follow)reveal(link);
}
function atEnd(){return window.innerHeight+window.scrollY>=document.documentElement.scrollHeight-4;}
function scan(){
var pick=null;
pairs.forEach(function(p){if(inBand.get(p.heading))pick=p.link;});
if(!pick&&atEnd())pick=pairs[pairs.length-1].link;
if(pick)paint(pick,true);
}
function hold(){
paused=true;
clearTimeout(timer);
timer=setTimeout(function(){paused=false;scan();},220);
}
links.forEach(function(link){link.addEventListener('click',function(){hold();paint(link,true);});});
window.addEventListener('scroll',function(){if(paused)hold();else if(atEnd())scan();},{passive:true});
paint(pairs[0].link,false);
var observer=new IntersectionObserver(function(entries){
entries.forEach(function(e){inBand.set(e.target,e.isIntersecting);});
if(!paused)scan();
},{rootMargin:'0px 0px -72% 0px'});
pairs.forEach(function(p){observer.observe(p.heading);});
})();
)js";

}  // namespace quillnest::vault
