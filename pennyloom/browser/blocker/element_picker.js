// The content blocker's element picker: the user points at an element and
// confirms; the element is hidden and reported through the page bridge
// ("contentBlockerReportElement"). Self-contained; embedded in the browser
// at build time.
(function(){
if(document.getElementById('pl-picker-overlay'))return;
var root=document.body||document.documentElement;
var overlay=document.createElement('div');
overlay.id='pl-picker-overlay';
overlay.style.cssText='position:fixed;top:0;left:0;width:100%;height:100%;'+
  'z-index:2147483647;pointer-events:none;';
var box=document.createElement('div');
box.style.cssText='position:fixed;display:none;pointer-events:none;'+
  'border:2px dashed rgba(59,130,246,0.8);background:rgba(59,130,246,0.15);'+
  'z-index:2147483646;transition:all 0.05s;box-sizing:border-box;';
var tip=document.createElement('div');
tip.style.cssText='position:fixed;display:none;pointer-events:none;'+
  'background:#1e1e1e;color:#e0e0e0;font:12px monospace;padding:4px 8px;'+
  'border-radius:4px;max-width:400px;white-space:nowrap;overflow:hidden;'+
  'text-overflow:ellipsis;z-index:2147483647;';
overlay.appendChild(box);
overlay.appendChild(tip);
root.appendChild(overlay);
var current=null;
var confirmBox=null;
var esc=(window.CSS&&CSS.escape)?function(v){return CSS.escape(v);}:
  function(v){return String(v).replace(/[^a-zA-Z0-9_-]/g,function(c){
    return '\\'+c;});};
function ownNode(n){
  return n===overlay||overlay.contains(n)||
    (confirmBox!==null&&(n===confirmBox||confirmBox.contains(n)));
}
function classesOf(el){
  var list=[];
  if(el.classList)for(var i=0;i<el.classList.length;i++)
    list.push(el.classList[i]);
  return list;
}
function countMatches(sel){return document.querySelectorAll(sel).length;}
function selectorFor(el){
  var tag=el.tagName.toLowerCase();
  if(el.id)return '#'+esc(el.id);
  for(var i=0;i<el.attributes.length;i++){
    var a=el.attributes[i];
    if(a.name.indexOf('data-')!==0||!a.value)continue;
    var attrSel=tag+'['+a.name+'="'+esc(a.value)+'"]';
    try{if(countMatches(attrSel)===1)return attrSel;}catch(e){}
  }
  var cls=classesOf(el);
  if(cls.length){
    var clsSel=tag+'.'+cls.map(esc).join('.');
    try{if(countMatches(clsSel)<=3)return clsSel;}catch(e){}
  }
  var parts=[];
  var node=el;
  while(node&&node!==document.body&&node.nodeType===1&&parts.length<4){
    if(node.id){parts.unshift('#'+esc(node.id));break;}
    var part=node.tagName.toLowerCase();
    var c=classesOf(node);
    if(c.length)part+='.'+c.slice(0,2).map(esc).join('.');
    parts.unshift(part);
    node=node.parentElement;
  }
  return parts.join(' > ');
}
function describe(el){
  var r=el.getBoundingClientRect();
  var d=el.tagName.toLowerCase();
  if(el.id)d+='#'+el.id;
  var cls=classesOf(el).slice(0,3);
  if(cls.length)d+='.'+cls.join('.');
  return d+' ('+Math.round(r.width)+'x'+Math.round(r.height)+')';
}
function onMove(e){
  if(confirmBox)return;
  var t=e.target;
  if(!t||t.nodeType!==1||ownNode(t))return;
  current=t;
  var r=t.getBoundingClientRect();
  box.style.left=r.left+'px';box.style.top=r.top+'px';
  box.style.width=r.width+'px';box.style.height=r.height+'px';
  box.style.display='block';
  tip.textContent=describe(t);
  var x=e.clientX+15,y=e.clientY+15;
  if(x+300>window.innerWidth)x=e.clientX-300;
  if(y+40>window.innerHeight)y=e.clientY-40;
  tip.style.left=x+'px';tip.style.top=y+'px';
  tip.style.display='block';
}
function stop(e){e.preventDefault();e.stopPropagation();}
function finish(){
  document.removeEventListener('mousemove',onMove,true);
  document.removeEventListener('click',onClick,true);
  document.removeEventListener('keydown',onKey,true);
  if(overlay.parentNode)overlay.parentNode.removeChild(overlay);
  if(confirmBox&&confirmBox.parentNode)
    confirmBox.parentNode.removeChild(confirmBox);
  confirmBox=null;
}
function block(sel,html,text){
  try{
    var els=document.querySelectorAll(sel);
    for(var i=0;i<els.length;i++)
      els[i].style.setProperty('display','none','important');
  }catch(e){}
  if(window.cefQuery){
    window.cefQuery({request:JSON.stringify({
      action:'contentBlockerReportElement',page_url:String(location.href),
      selector:sel,element_html:html,element_text:text}),
      onSuccess:function(){},onFailure:function(){}});
  }
  finish();
}
function confirmPick(el){
  var sel=selectorFor(el);
  var html=el.outerHTML||'';
  if(html.length>500)html=html.substring(0,500)+'...';
  var text=(el.textContent||'').trim();
  if(text.length>200)text=text.substring(0,200);
  box.style.display='none';
  tip.style.display='none';
  confirmBox=document.createElement('div');
  confirmBox.style.cssText='position:fixed;top:50%;left:50%;'+
    'transform:translate(-50%,-50%);background:#1e1e1e;color:#e0e0e0;'+
    'font:14px -apple-system,BlinkMacSystemFont,system-ui,sans-serif;'+
    'padding:16px 20px;border-radius:8px;max-width:500px;'+
    'box-shadow:0 8px 32px rgba(0,0,0,0.5);z-index:2147483647;'+
    'pointer-events:auto;';
  confirmBox.innerHTML='<div style="font-weight:600;margin-bottom:10px">'+
    'Block this element?</div><div style="font:12px monospace;'+
    'background:#2a2a2a;padding:8px;border-radius:4px;margin-bottom:14px;'+
    'word-break:break-all">'+sel.replace(/</g,'&lt;')+'</div>'+
    '<div style="text-align:right"><button id="pl-pick-cancel" '+
    'style="margin-right:8px;padding:6px 14px;border:0;border-radius:4px;'+
    'background:#3a3a3a;color:#e0e0e0;cursor:pointer">Cancel</button>'+
    '<button id="pl-pick-block" style="padding:6px 14px;border:0;'+
    'border-radius:4px;background:#ef4444;color:#fff;cursor:pointer">'+
    'Block</button></div>';
  root.appendChild(confirmBox);
  confirmBox.querySelector('#pl-pick-cancel').addEventListener('click',
    function(e){stop(e);finish();});
  confirmBox.querySelector('#pl-pick-block').addEventListener('click',
    function(e){stop(e);block(sel,html,text);});
}
function onClick(e){
  if(confirmBox){
    if(!confirmBox.contains(e.target))stop(e);
    return;
  }
  stop(e);
  if(!current)return;
  confirmPick(current);
}
function onKey(e){
  if(e.key==='Escape'||e.keyCode===27){stop(e);finish();}
}
document.addEventListener('mousemove',onMove,true);
document.addEventListener('click',onClick,true);
document.addEventListener('keydown',onKey,true);
})();
