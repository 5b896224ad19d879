import { markStartup } from './lib/frame/startupMarks.ts';
import { mount } from 'svelte';
import App from './App.svelte';
import './app.css';

const target = document.getElementById('app');
if (!target) throw new Error('挂载节点 #app 缺失');
mount(App, { target });
markStartup('mounted');
